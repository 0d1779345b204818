#include "maintenance.h"

#include "database.h"

#include <QFile>
#include <QStringList>

namespace vimbel {

void compactDatabase(const QString& source, const QString& destination) {
    if (QFile::exists(destination)) {
        throw StoreError(
            QStringLiteral("Cannot compact into %1: the file already exists").arg(destination));
    }
    Database db = Database::open(source);
    Statement vacuum(db, QStringLiteral("VACUUM INTO ?1"));
    vacuum.bind(1, destination);
    vacuum.run();
}

void repairDatabase(const QString& path) {
    Database db = Database::open(path);
    try {
        // Damaged indexes are rebuilt from their tables; damage in the tables
        // themselves shows in the integrity check that follows.
        db.exec(QStringLiteral("REINDEX"));
    } catch (const StoreError&) {
        // The check below reports what is wrong in words the user can pass on.
    }
    QStringList problems;
    try {
        Statement check(db, QStringLiteral("PRAGMA integrity_check(20)"));
        while (check.step()) {
            const QString line = check.text(0);
            if (line != QLatin1String("ok")) {
                problems << line;
            }
        }
    } catch (const StoreError& e) {
        problems << e.message();
    }
    if (!problems.isEmpty()) {
        throw StoreError(QStringLiteral("The database %1 is damaged and cannot be repaired: %2")
                             .arg(path, problems.join(QLatin1String("; "))));
    }
    db.exec(QStringLiteral("VACUUM"));
}

}  // namespace vimbel
