// A file system of a few pages, for tests of what a full disk does. A helper
// process mounts it in a mount namespace of its own, so nothing else on the
// machine sees it; the test reaches it through that process's view of the
// file tree (/proc/PID/root/...). It needs unshare(1) and the right to
// mount (root); where either is missing, ready() is false and why() says so.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace vimbel::testing {

class SmallDisk {
  public:
    explicit SmallDisk(int kilobytes = 64) {
        const QString script = QStringLiteral(
                                   "mount -t tmpfs -o size=%1k tmpfs \"$0\" && echo mounted && "
                                   "exec sleep 100000")
                                   .arg(kilobytes);
        helper_.start(
            QStringLiteral("unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
             QStringLiteral("sh"), QStringLiteral("-c"), script, mountPoint_.path()});
        if (!helper_.waitForStarted(5000)) {
            why_ = QStringLiteral("unshare could not be started");
            return;
        }
        QDeadlineTimer deadline(10000);
        while (!helper_.readAllStandardOutput().contains("mounted")) {
            if (helper_.state() == QProcess::NotRunning || deadline.hasExpired()) {
                why_ = QStringLiteral("a small tmpfs could not be mounted: ") +
                       QString::fromLocal8Bit(helper_.readAllStandardError()).trimmed();
                return;
            }
            helper_.waitForReadyRead(100);
        }
        path_ = QStringLiteral("/proc/%1/root%2")
                    .arg(QString::number(helper_.processId()), mountPoint_.path());
    }
    ~SmallDisk() {
        helper_.kill();
        helper_.waitForFinished(5000);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ready() const { return !path_.isEmpty(); }
    QString why() const { return why_; }
    // The small disk's top folder.
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + u'/' + name; }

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

  private:
    QTemporaryDir mountPoint_;
    QProcess helper_;
    QString path_;
    QString why_;
};

}  // namespace vimbel::testing
