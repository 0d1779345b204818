#include "db_maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vimbel {

namespace {

const QString& kDatabaseName = kDatabaseFileName;
const QString kBackupName = QStringLiteral("vimbel.bak");
const QString kEmptyName = QStringLiteral("vimbel.emp");
// A new database is written here, beside vimbel.mdb, and renamed over it only
// once it is complete.
const QString kPartSuffix = QStringLiteral(".part");
const QStringList kSideSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                   QStringLiteral("-journal")};

fs::path toPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString why(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message().c_str());
}

// The write-ahead log and shared-memory files belong to one database file; a
// stale log beside a new file would be replayed into it.
void removeSideFiles(const QString& path) {
    // A side file that is not there is no error: fs::remove then just returns false and leaves the
    // error code clear. Only a file that exists and cannot be removed throws.
    for (const QString& suffix : kSideSuffixes) {
        std::error_code error;
        fs::remove(toPath(path + suffix), error);
        if (error) {
            throw StoreError(
                QStringLiteral("Cannot remove %1: %2").arg(fileName(path + suffix), why(error)));
        }
    }
}

// Succeeds when there is nothing to remove, so it also serves to clear the leftovers of an
// interrupted run before a new temporary file is written.
void removeFile(const QString& path) {
    std::error_code error;
    fs::remove(toPath(path), error);
    if (error) {
        throw StoreError(QStringLiteral("Cannot remove %1: %2").arg(fileName(path), why(error)));
    }
    removeSideFiles(path);
}

// For clean-up, where a second failure must not take the place of the error being reported or
// spoil work that is already done.
void removeQuietly(const QString& path) {
    try {
        removeFile(path);
    } catch (const StoreError&) {
        // Only a leftover temporary file; the next run removes it first.
    }
}

// Leaves the file a database on its own: the log folded in and the file
// switched out of write-ahead mode, so that it can be moved without its side
// files. Fails while another handle still holds the file.
void standAlone(const QString& path) {
    Database db = Database::open(path);
    QString result;
    try {
        Statement mode(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
        result = mode.step() ? mode.text(0) : QString();
    } catch (const StoreError& e) {
        result = e.message();
    }
    db.close();
    if (result.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        throw StoreError(
            QStringLiteral("%1 is still open elsewhere (%2)").arg(fileName(path), result));
    }
    removeSideFiles(path);
}

// An existing file at the target is replaced. Callers that must keep it move it away first, as
// backupDatabase() does with the previous backup.
void renameOver(const QString& from, const QString& to) {
    std::error_code error;
    fs::rename(toPath(from), toPath(to), error);
    if (error) {
        throw StoreError(QStringLiteral("Cannot rename %1 to %2: %3")
                             .arg(fileName(from), fileName(to), why(error)));
    }
}

// The old file stays where it is under its own name while the backup name
// is given to it, so vimbel.mdb never goes missing; a copy where the folder
// cannot hold two names for one file.
void keepAsBackup(const QString& database, const QString& backup) {
    std::error_code error;
    fs::create_hard_link(toPath(database), toPath(backup), error);
    if (!error) {
        return;
    }
    error.clear();
    fs::copy_file(toPath(database), toPath(backup), error);
    if (error) {
        removeQuietly(backup);
        throw StoreError(QStringLiteral("Cannot copy %1 to %2: %3")
                             .arg(fileName(database), fileName(backup), why(error)));
    }
}

// Copies source beside the database and renames the copy over it, so that a
// failed copy never leaves half a database.
void replaceDatabaseWith(const QString& folder, const QString& source) {
    const QString database = folderFile(folder, kDatabaseName);
    const QString part = database + kPartSuffix;
    try {
        removeFile(part);
        std::error_code error;
        fs::copy_file(toPath(source), toPath(part), error);
        if (error) {
            throw StoreError(QStringLiteral("Cannot copy %1 to %2: %3")
                                 .arg(fileName(source), fileName(part), why(error)));
        }
        // The shipped empty copy may be read-only; the database must not be.
        fs::permissions(toPath(part), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, error);
        standAlone(part);
        renameOver(part, database);
    } catch (const StoreError& e) {
        removeQuietly(part);
        throw StoreError(QStringLiteral("%1 was not replaced by %2: %3")
                             .arg(fileName(database), fileName(source), e.message()));
    }
    removeSideFiles(database);
}

}  // namespace

// Finds a file whatever the case of its stored name: asked for "vimbel.bak", it gives the path of
// "VIMBEL.BAK" if that is what the folder holds. An exact match wins. When nothing matches, the
// lower-case name is returned as the path for a file yet to be made, so callers must still test
// that the file exists.
QString folderFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (dir.exists(name)) {
        return dir.filePath(name);
    }
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return dir.filePath(entry);
        }
    }
    return dir.filePath(name.toLower());
}

bool backupExists(const QString& folder) {
    return QFileInfo(folderFile(folder, kBackupName)).isFile();
}

void backupDatabase(const QString& folder, const Compactor& compact) {
    const QString database = folderFile(folder, kDatabaseName);
    const QString part = database + kPartSuffix;
    const auto failed = [&](const QString& reason) {
        removeQuietly(part);
        return StoreError(QStringLiteral("The backup was not made: %1. %2 is unchanged.")
                              .arg(reason, fileName(database)));
    };
    if (!QFileInfo(database).isFile()) {
        throw StoreError(
            QStringLiteral("The backup was not made: %1 does not exist.").arg(fileName(database)));
    }
    try {
        removeFile(part);
        compact(database, part);
        standAlone(part);
        standAlone(database);
        const QString backup = folderFile(folder, kBackupName);
        removeFile(backup);
        keepAsBackup(database, backup);
        renameOver(part, database);
    } catch (const StoreError& e) {
        throw failed(e.message());
    }
}

void restoreBackup(const QString& folder) {
    const QString backup = folderFile(folder, kBackupName);
    if (!QFileInfo(backup).isFile()) {
        throw StoreError(QStringLiteral("The backup %1 does not exist.").arg(fileName(backup)));
    }
    replaceDatabaseWith(folder, backup);
}

void replaceWithEmpty(const QString& folder) {
    const QString empty = folderFile(folder, kEmptyName);
    if (!QFileInfo(empty).isFile()) {
        throw StoreError(
            QStringLiteral("The empty database %1 does not exist; the database is unchanged.")
                .arg(fileName(empty)));
    }
    replaceDatabaseWith(folder, empty);
}

void repair(const QString& folder) {
    repairDatabase(folderFile(folder, kDatabaseName));
}

// Each batch number comes once, ordered by the smallest rowid among its headers: rows 1 = A, 2 =
// B, 3 = A give A, B. NULL numbers are left out.
QStringList storedBatchNumbers(const Database& db) {
    Statement q(db, QStringLiteral("SELECT Batch_Number FROM Header WHERE Batch_Number IS NOT NULL "
                                   "GROUP BY Batch_Number ORDER BY min(rowid)"));
    QStringList batches;
    while (q.step()) {
        batches << q.text(0);
    }
    return batches;
}

// Returns the rows removed from the three tables together: 1 summary, 500 vehicles and 1 header
// give 502. An unknown batch number gives 0, as does an empty one, which returns before a
// transaction is opened.
int deleteSurvey(Database& db, const QString& batchNumber) {
    if (batchNumber.isEmpty()) {
        return 0;
    }
    int removed = 0;
    // If one of the deletes throws, the transaction is rolled back on the way out, so a survey is
    // not left half deleted.
    Transaction transaction(db);
    for (const char* table : {"Summary", "Veh_Data", "Header"}) {
        Statement del(db, QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1")
                              .arg(quoteIdentifier(QString::fromLatin1(table))));
        del.bind(1, batchNumber);
        del.run();
        // Read straight after each run, since changes() speaks of the latest statement and the
        // next delete would replace the count.
        removed += db.changes();
    }
    transaction.commit();
    return removed;
}

}  // namespace vimbel
