// Damage made the way a failing disk makes it, for the maintenance tests:
// a file's bytes, and where a table's or an index's pages are in it.
#pragma once

#include "file_bytes.h"

#include "store/database.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vimbel::testing {

// Where a table or index is in the file: its first page, or with child >= 0
// that child of its first page (an interior page lists its children's page
// numbers at the start of each cell). 0 when there is no such page.
inline qint64 pageOf(const QString& path, const QString& name, int child) {
    qint64 page = 0;
    qint64 size = 0;
    {
        Database db = Database::open(path);
        Statement root(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?1"));
        root.bind(1, name);
        page = root.step() ? root.integer(0) : 0;
        Statement pageSize(db, QStringLiteral("PRAGMA page_size"));
        size = pageSize.step() ? pageSize.integer(0) : 0;
    }
    if (child < 0 || page <= 1) {
        return page;
    }
    const QByteArray file = bytesOf(path);
    const auto byteAt = [&](qint64 at) { return quint32(quint8(file.at(at))); };
    const qint64 start = (page - 1) * size;
    if (byteAt(start) != 0x05 && byteAt(start) != 0x02) {
        return 0;  // not an interior page: the table or index fits one page
    }
    const qint64 pointer = start + 12 + 2 * child;
    const qint64 cell = start + (byteAt(pointer) << 8 | byteAt(pointer + 1));
    return qint64(byteAt(cell) << 24 | byteAt(cell + 1) << 16 | byteAt(cell + 2) << 8 |
                  byteAt(cell + 3));
}

// The file with that page (4096 bytes) zeroed.
inline QByteArray withPageZeroed(const QString& path, qint64 page) {
    QByteArray file = bytesOf(path);
    file.replace((page - 1) * 4096, 4096, QByteArray(4096, '\0'));
    return file;
}

}  // namespace vimbel::testing
