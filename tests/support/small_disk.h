// A file system of a few pages, for tests of what a full disk does, mounted
// where only its helper process sees it.
#pragma once

#include "private_mount.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace vimbel::testing {

// The mount point is made before the mount and outlives it.
struct SmallDiskFolder {
    QTemporaryDir mountPoint;
};

class SmallDisk : private SmallDiskFolder, public PrivateMount {
  public:
    explicit SmallDisk(int kilobytes = 64)
        : PrivateMount(QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$0\"").arg(kilobytes),
                       mountPoint.path(), QStringLiteral("a small tmpfs could not be mounted")) {}

    QString filePath(const QString& name) const { return path() + u'/' + name; }

    // Takes every page still free, so the next write finds the disk full.
    bool fill() const {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray page(4096, 'f');
        while (filler.write(page) > 0) {
        }
        return true;
    }
};

}  // namespace vimbel::testing
