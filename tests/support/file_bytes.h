// A file's bytes, read or written whole, for tests that look at what the
// program left on the disk.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vimbel::testing {

// Empty when the file cannot be read.
inline QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

}  // namespace vimbel::testing
