#include "store/maintenance_steps.h"

#include "store/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace vimbel {

namespace {

const QString& kDatabaseName = kDatabaseFileName;
const QString kBackupName = QStringLiteral("vimbel.bak");
const QString kEmptyName = QStringLiteral("vimbel.emp");
// A new database is written here, beside vimbel.mdb, and renamed over it only
// once it is complete.
const QString kRepairFirst = QStringLiteral(". Use \"Repair Database\" first");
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
    for (const QString& suffix : kSideSuffixes) {
        std::error_code error;
        fs::remove(toPath(path + suffix), error);
        if (error) {
            throw StoreError(
                QStringLiteral("Cannot remove %1: %2").arg(fileName(path + suffix), why(error)));
        }
    }
}

void removeFile(const QString& path) {
    std::error_code error;
    fs::remove(toPath(path), error);
    if (error) {
        throw StoreError(QStringLiteral("Cannot remove %1: %2").arg(fileName(path), why(error)));
    }
    removeSideFiles(path);
}

void removeQuietly(const QString& path) {
    try {
        removeFile(path);
    } catch (const StoreError&) {
        // Only a leftover temporary file; the next run removes it first.
    }
}

QString listed(const QStringList& lines) {
    return lines.join(QLatin1String("; "));
}

void renameOver(const QString& from, const QString& to) {
    std::error_code error;
    fs::rename(toPath(from), toPath(to), error);
    if (error) {
        throw StoreError(QStringLiteral("Cannot rename %1 to %2: %3")
                             .arg(fileName(from), fileName(to), why(error)));
    }
}

// The logs of write-ahead mode, left beside a file that is held (so that no
// handle uses them) and no longer in that mode. Never the rollback journal,
// which may be needed to bring a cut-short change back.
void removeStaleLogs(const QString& path) {
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        std::error_code error;
        fs::remove(toPath(path + suffix), error);
    }
}

// Earlier backups stay beside the last one under the time each was made
// ("vimbel-2024-06-01-023000.bak"), so that one bad backup never replaces
// the only good one; the oldest go once more than kKeptBackups are kept.
constexpr int kKeptBackups = 10;
const QString kStampForm = QStringLiteral("yyyy-MM-dd-HHmmss");

QString datedNamePattern(const QFileInfo& backup) {
    // Year, month, day and time of day, each a run of digits.
    const QString stamp = QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]-") +
                          QStringLiteral("[0-9]").repeated(6);
    return backup.completeBaseName() + u'-' + stamp + u'*' + u'.' + backup.suffix();
}

QString datedBackupPath(const QFileInfo& backup) {
    const QString stamp = backup.lastModified().toString(kStampForm);
    const QDir dir = backup.absoluteDir();
    QString name =
        QStringLiteral("%1-%2.%3").arg(backup.completeBaseName(), stamp, backup.suffix());
    for (int n = 2; dir.exists(name); ++n) {
        name = QStringLiteral("%1-%2-%3.%4")
                   .arg(backup.completeBaseName(), stamp, QString::number(n), backup.suffix());
    }
    return dir.filePath(name);
}

void pruneDatedBackups(const QFileInfo& backup) {
    const QDir dir = backup.absoluteDir();
    const QStringList dated = dir.entryList({datedNamePattern(backup)}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i + kKeptBackups < dated.size(); ++i) {
        removeQuietly(dir.filePath(dated[i]));
    }
}

// Opens the copy just written and checks that it is sound and holds the
// same rows as the database it was made from.
void verifyCopy(const QString& path, const QList<TableRows>& rows, const QString& what) {
    Database copy = openAsItIs(path, true);
    const Inspection found = inspectDatabase(copy);
    if (!found.sound()) {
        throw StoreError(QStringLiteral("%1 is not sound (%2)")
                             .arg(what, found.damage.join(QLatin1String("; "))));
    }
    if (found.rows != rows) {
        throw StoreError(QStringLiteral("%1 does not hold every row (%2 instead of %3)")
                             .arg(what, describeRows(found.rows), describeRows(rows)));
    }
}

// A database file of no bytes is no survey database, nor damage to one.
bool isEmptyFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() == 0;
}

MaintenanceRefused emptyRefusal(const QString& path) {
    return MaintenanceRefused(
        MaintenanceRefused::Reason::Damaged,
        QStringLiteral("%1 is empty (0 bytes), not a survey database").arg(fileName(path)));
}

// The source copied beside the database and checked; its rows.
QList<TableRows> checkedCopy(const QString& source, const QString& part) {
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
    if (error) {
        throw StoreError(
            QStringLiteral("Cannot make %1 writable: %2").arg(fileName(part), why(error)));
    }
    // The copy in the same journal mode as the held database it goes into,
    // so that no log or journal of another mode is left behind.
    Database copy = openAsItIs(part, true);
    copy.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    const Inspection found = inspectDatabase(copy);
    if (!found.sound()) {
        throw MaintenanceRefused(
            MaintenanceRefused::Reason::Damaged,
            QStringLiteral("%1 is damaged (%2)").arg(fileName(source), listed(found.damage)));
    }
    return found.rows;
}

// Writes a checked copy of source into the held database; an unreadable or
// missing database is replaced whole by the copy renamed over it. The
// database is taken only while no other program has it open: the surveys
// it holds are thrown away, so one an import is storing right now must not
// be among them. Nothing is touched before it is taken, so a refusal
// leaves another program's work as it was.
void replaceDatabaseWith(const QString& database, const QString& source) {
    const QString name = fileName(database);
    const QString part = database + kPartSuffix;
    const auto notReplaced = [&](const QString& reason) {
        return QStringLiteral("%1 was not replaced by %2: %3. %1 is unchanged.")
            .arg(name, fileName(source), reason);
    };
    std::optional<Database> held;
    try {
        if (QFileInfo(database).isFile()) {
            try {
                held.emplace(holdDatabase(database, OthersOpen::Refuse));
            } catch (const MaintenanceRefused& e) {
                // A file that is not a database any more is in no one's use.
                if (e.reason() != MaintenanceRefused::Reason::Damaged) {
                    throw;
                }
            }
        }
    } catch (const MaintenanceRefused& e) {
        throw MaintenanceRefused(e.reason(), notReplaced(e.message()));
    } catch (const StoreError& e) {
        throw e.reworded(notReplaced(e.message()));
    }
    try {
        const QList<TableRows> rows = checkedCopy(source, part);
        if (held) {
            {
                Database copy = openAsItIs(part, true);
                copyDatabase(copy, *held);
            }
            const Inspection now = inspectDatabase(*held);
            if (now.rows != rows) {
                throw StoreError(QStringLiteral("the copy does not hold every row (%1 instead "
                                                "of %2)")
                                     .arg(describeRows(now.rows), describeRows(rows)));
            }
            // Held alone and out of write-ahead mode: no handle uses a log.
            removeStaleLogs(database);
            held.reset();
            removeQuietly(part);
            return;
        }
        syncFile(part);
        removeSideFiles(database);
        renameOver(part, database);
        syncFolderOf(database);
    } catch (const MaintenanceRefused& e) {
        held.reset();
        removeQuietly(part);
        throw MaintenanceRefused(e.reason(), notReplaced(e.message()));
    } catch (const StoreError& e) {
        held.reset();
        removeQuietly(part);
        throw e.reworded(notReplaced(e.message()));
    }
}

}  // namespace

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

MaintainedFiles filesInFolder(const QString& folder) {
    return {folderFile(folder, kDatabaseName), folderFile(folder, kBackupName),
            folderFile(folder, kEmptyName)};
}

MaintainedFiles filesBeside(const QString& databasePath) {
    const QFileInfo info(databasePath);
    const QString folder = info.absolutePath();
    const QString backupName = info.completeBaseName() + QStringLiteral(".bak");
    return {info.absoluteFilePath(), folderFile(folder, backupName),
            folderFile(folder, kEmptyName)};
}

Inspection checkDatabase(const MaintainedFiles& files) {
    if (isEmptyFile(files.database)) {
        throw emptyRefusal(files.database);
    }
    Database db = openForReading(files.database);
    try {
        return inspectDatabase(db);
    } catch (const StoreError& e) {
        throw e.reworded(QStringLiteral("%1 could not be checked: %2")
                             .arg(fileName(files.database), e.message()));
    }
}

void backupDatabase(const MaintainedFiles& files, const Compactor& compact) {
    const QString& database = files.database;
    const QString& backup = files.backup;
    const QString part = database + kPartSuffix;
    const QString backupPart = backup + kPartSuffix;
    const QString name = fileName(database);
    const QString unchanged =
        QFileInfo(backup).exists()
            ? QStringLiteral("%1 and %2 are unchanged.").arg(name, fileName(backup))
            : QStringLiteral("%1 is unchanged.").arg(name);
    const auto notMade = [&](const QString& reason) {
        return QStringLiteral("The backup was not made: %1. %2").arg(reason, unchanged);
    };
    if (!QFileInfo(database).isFile()) {
        throw StoreError(QStringLiteral("The backup was not made: %1 does not exist.").arg(name));
    }
    if (QFileInfo(database).absoluteFilePath().compare(QFileInfo(backup).absoluteFilePath(),
                                                       Qt::CaseInsensitive) == 0) {
        throw MaintenanceRefused(MaintenanceRefused::Reason::InUse,
                                 notMade(QStringLiteral("%1 would be its own backup").arg(name)));
    }
    if (isEmptyFile(database)) {
        throw MaintenanceRefused(MaintenanceRefused::Reason::Damaged,
                                 notMade(emptyRefusal(database).message()));
    }
    // Taken before any work file is touched: while it is held no other
    // maintenance runs on it, so the work files beside it are no one
    // else's, and a refusal leaves another backup's work alone. Whatever
    // another program stores before the hold is taken is in the backup.
    std::optional<Database> held;
    try {
        held.emplace(holdDatabase(database));
    } catch (const MaintenanceRefused& e) {
        const QString advice =
            e.reason() == MaintenanceRefused::Reason::Damaged ? kRepairFirst : QString();
        throw MaintenanceRefused(e.reason(), notMade(e.message() + advice));
    } catch (const StoreError& e) {
        throw e.reworded(notMade(e.message()));
    }
    QList<TableRows> rows;
    try {
        const Inspection found = inspectDatabase(*held);
        if (!found.sound()) {
            throw MaintenanceRefused(
                MaintenanceRefused::Reason::Damaged,
                QStringLiteral("%1 is damaged: %2").arg(name, listed(found.damage)) + kRepairFirst);
        }
        rows = found.rows;
        // Held alone and out of write-ahead mode: no handle uses a log.
        removeStaleLogs(database);
        // The compacted copy is made and checked first, so that a failure
        // to make it leaves the old backup in place.
        removeFile(part);
        compact(*held, part);
        syncFile(part);
        verifyCopy(part, rows, QStringLiteral("the compacted copy"));
        // The backup: the database page for page as it is now.
        removeFile(backupPart);
        {
            Database copy = Database::create(backupPart);
            copy.exec(QStringLiteral("PRAGMA synchronous = FULL"));
            copyDatabase(*held, copy);
        }
        syncFile(backupPart);
        verifyCopy(backupPart, rows, QStringLiteral("the copy for %1").arg(fileName(backup)));
        const QFileInfo previous(backup);
        QString dated;
        if (previous.isFile()) {
            dated = datedBackupPath(previous);
            renameOver(backup, dated);
        }
        try {
            renameOver(backupPart, backup);
        } catch (const StoreError&) {
            if (!dated.isEmpty()) {
                renameOver(dated, backup);
            }
            throw;
        }
        syncFolderOf(backup);
        if (!dated.isEmpty()) {
            pruneDatedBackups(previous);
        }
    } catch (const MaintenanceRefused& e) {
        held.reset();
        removeQuietly(part);
        removeQuietly(backupPart);
        throw MaintenanceRefused(e.reason(), notMade(e.message()));
    } catch (const StoreError& e) {
        held.reset();
        removeQuietly(part);
        removeQuietly(backupPart);
        throw e.reworded(notMade(e.message()));
    }
    // The backup is made; the compacted copy goes into the database in one
    // transaction that the engine undoes if it is cut short.
    try {
        Database compacted = openAsItIs(part, true);
        copyDatabase(compacted, *held);
    } catch (const StoreError& e) {
        held.reset();
        removeQuietly(part);
        throw StoreError(QStringLiteral("%1 now holds the database as it was, but compacting %2 "
                                        "failed: %3. %2 is unchanged.")
                             .arg(fileName(backup), name, e.message()));
    }
    removeQuietly(part);
    const Inspection after = inspectDatabase(*held);
    held.reset();
    if (!after.sound() || after.rows != rows) {
        throw StoreError(QStringLiteral("%1 holds the database as it was, but the compacted %2 "
                                        "does not check out (%3; %4 instead of %5). Use "
                                        "\"Restore Backup Database\".")
                             .arg(fileName(backup), name, listed(after.damage),
                                  describeRows(after.rows), describeRows(rows)));
    }
}

void backupDatabase(const QString& folder, const Compactor& compact) {
    backupDatabase(filesInFolder(folder), compact);
}

void restoreBackup(const MaintainedFiles& files) {
    if (!QFileInfo(files.backup).isFile()) {
        throw MaintenanceRefused(MaintenanceRefused::Reason::Missing,
                                 QStringLiteral("The backup %1 does not exist; %2 is unchanged.")
                                     .arg(fileName(files.backup), fileName(files.database)));
    }
    replaceDatabaseWith(files.database, files.backup);
}

void restoreBackup(const QString& folder) {
    restoreBackup(filesInFolder(folder));
}

void replaceWithEmpty(const MaintainedFiles& files) {
    if (!QFileInfo(files.empty).isFile()) {
        throw MaintenanceRefused(
            MaintenanceRefused::Reason::Missing,
            QStringLiteral("The empty database %1 does not exist; the database is unchanged.")
                .arg(fileName(files.empty)));
    }
    replaceDatabaseWith(files.database, files.empty);
}

void replaceWithEmpty(const QString& folder) {
    replaceWithEmpty(filesInFolder(folder));
}

RepairOutcome repair(const MaintainedFiles& files, const AfterRebuild& afterRebuild) {
    const QString name = fileName(files.database);
    if (!QFileInfo(files.database).isFile()) {
        throw StoreError(QStringLiteral("The database %1 does not exist.").arg(name));
    }
    if (isEmptyFile(files.database)) {
        throw MaintenanceRefused(
            MaintenanceRefused::Reason::Damaged,
            QStringLiteral("%1; there is nothing in it to repair. \"Restore Backup Database\" "
                           "brings back the last backup.")
                .arg(emptyRefusal(files.database).message()));
    }
    try {
        return repairDatabase(files.database, afterRebuild);
    } catch (const MaintenanceRefused& e) {
        if (e.reason() == MaintenanceRefused::Reason::Damaged) {
            throw MaintenanceRefused(
                e.reason(),
                QStringLiteral("The database %1 is damaged and cannot be repaired: %2. It is "
                               "unchanged; \"Restore Backup Database\" brings back the last "
                               "backup.")
                    .arg(name, e.message()));
        }
        throw MaintenanceRefused(e.reason(),
                                 QStringLiteral("The repair was not started: %1. %2 is unchanged.")
                                     .arg(e.message(), name));
    } catch (const StoreError& e) {
        // Only a disk that could not be read or written is blamed on the disk.
        const StoreFault fault = e.fault();
        if (fault == StoreFault::Full || fault == StoreFault::InputOutput) {
            throw e.reworded(
                QStringLiteral("Repair of %1 could not finish: %2. This is a failure to read or "
                               "write the disk, not damage to the database; %1 is unchanged. "
                               "Free some space on the disk (or check it) and repair again.")
                    .arg(name, e.message()));
        }
        if (fault == StoreFault::ReadOnly) {
            throw MaintenanceRefused(
                MaintenanceRefused::Reason::ReadOnly,
                QStringLiteral("Repair of %1 could not finish: %2. %1 is read-only here and "
                               "unchanged.")
                    .arg(name, e.message()));
        }
        throw e.reworded(QStringLiteral("Repair of %1 could not finish: %2. %1 is unchanged.")
                             .arg(name, e.message()));
    }
}

RepairOutcome repair(const QString& folder, const AfterRebuild& afterRebuild) {
    return repair(filesInFolder(folder), afterRebuild);
}

QString repairReport(const RepairOutcome& outcome) {
    QString text = QStringLiteral("Repair of the database is complete.");
    if (!outcome.changed()) {
        return text;
    }
    text += QStringLiteral("\r\nDamage found: %1.").arg(listed(outcome.damage));
    text += QStringLiteral("\r\nRecovered: %1.").arg(listed(outcome.recovered));
    if (!outcome.rebuilt.isEmpty()) {
        text += QStringLiteral("\r\n%1.").arg(listed(outcome.rebuilt));
    }
    if (!outcome.lost.isEmpty()) {
        text += QStringLiteral(
                    "\r\nNot recovered: %1. If the last backup holds them, \"Restore "
                    "Backup Database\" brings back the database as it was then "
                    "(without the surveys stored since).")
                    .arg(listed(outcome.lost));
    }
    if (!outcome.damagedCopy.isEmpty()) {
        text += QStringLiteral("\r\nThe damaged file is kept, as it was, as %1.")
                    .arg(QDir::toNativeSeparators(outcome.damagedCopy));
    }
    return text;
}

QStringList storedBatchNumbers(const Database& db) {
    Statement q(db, QStringLiteral("SELECT Batch_Number FROM Header WHERE Batch_Number IS NOT NULL "
                                   "GROUP BY Batch_Number ORDER BY min(rowid)"));
    QStringList batches;
    while (q.step()) {
        batches << q.text(0);
    }
    return batches;
}

int deleteSurvey(Database& db, const QString& batchNumber) {
    if (batchNumber.isEmpty()) {
        return 0;
    }
    int removed = 0;
    Transaction transaction(db);
    for (const char* table : {"Summary", "Veh_Data", "Header"}) {
        Statement del(db, QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1")
                              .arg(quoteIdentifier(QString::fromLatin1(table))));
        del.bind(1, batchNumber);
        del.run();
        removed += db.changes();
    }
    // What the program kept of the survey's study goes with it; it is not
    // counted among the survey's rows.
    for (const QString& table : {studyCorrectionsTable(), siteSurveyTable()}) {
        if (db.tableExists(table)) {
            Statement del(db, QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1").arg(table));
            del.bind(1, batchNumber);
            del.run();
        }
    }
    transaction.commit();
    return removed;
}

}  // namespace vimbel
