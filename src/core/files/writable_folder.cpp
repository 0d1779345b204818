#include "files/writable_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace vimbel {

bool folderIsWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir()) {
        return false;
    }
    // Asking the file system is not enough: root is told yes on a read-only
    // disk. A file that can be made says it for certain.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vimbel-write-XXXXXX")));
    return probe.open();
}

}  // namespace vimbel
