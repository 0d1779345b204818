// Care of the survey database in the application's folder while no window
// holds it open: backup with compaction, restore, replacement by the empty
// copy, repair, and the deletion of one survey. None of them ever leaves the
// folder without a complete vimbel.mdb.
#pragma once

#include "store/database.h"
#include "store/file_mechanics.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <functional>

namespace vimbel {

// The survey database's file in the application folder.
inline const QString kDatabaseFileName = QStringLiteral("vimbel.mdb");
inline QString databasePathIn(const QString& folder) {
    return QDir(folder).filePath(kDatabaseFileName);
}

// Writes a compacted copy of the held database into a new file; the backup
// takes one so that a test can make the compaction fail.
using Compactor = std::function<void(const Database& source, const QString& destination)>;

// The file of that name in the folder, its letter case disregarded ("Vimbel.BAK"
// is the backup); the lower-case path in the folder when there is none.
QString folderFile(const QString& folder, const QString& name);
bool backupExists(const QString& folder);

// The files maintenance works on.
struct MaintainedFiles {
    QString database;
    QString backup;
    QString empty;
};

// vimbel.mdb, vimbel.bak and vimbel.emp in the application's folder.
MaintainedFiles filesInFolder(const QString& folder);
// A database named by its path: its backup beside it under the same name
// ending in ".bak" (vimbel.mdb: vimbel.bak), the empty copy vimbel.emp of
// that folder.
MaintainedFiles filesBeside(const QString& databasePath);

// Checks the database as it is, changing nothing; works while other handles
// have it open, on a file the user may only read, and on a full disk. A
// file of no bytes is refused (MaintenanceRefused, Damaged); one that
// cannot be read for another reason than damage (a failing disk) throws
// StoreError.
Inspection checkDatabase(const MaintainedFiles& files);

// Refuses (MaintenanceRefused) a damaged, empty or read-only database, or
// one still open elsewhere after a moment's wait (what the other program
// stored by then is in the backup). Otherwise the database as it is becomes the backup (written
// beside it, checked row for row and only then put in the old backup's
// place; the old backup is kept under a dated name, the last ten of them)
// and the database is compacted in place from a checked compacted copy. On
// any failure the old backup, and the database, are as they were, unless the
// message says that the new backup was made and only the compaction failed.
void backupDatabase(const MaintainedFiles& files, const Compactor& compact = compactInto);
void backupDatabase(const QString& folder, const Compactor& compact = compactInto);

// Writes the checked backup into the database in one transaction while no
// other handle has it. A missing or damaged backup, or a database open
// elsewhere, is refused at once (no wait: an import finishing meanwhile
// would be thrown away) and changes nothing, another program's files
// included.
void restoreBackup(const MaintainedFiles& files);
void restoreBackup(const QString& folder);

// The same with the empty database vimbel.emp.
void replaceWithEmpty(const MaintainedFiles& files);
void replaceWithEmpty(const QString& folder);

// Repairs the database (see repairDatabase). Refusals (in use, beyond
// repair, empty, read-only) throw MaintenanceRefused, a failure to read or
// write StoreError; both name the file and say that it is unchanged, and
// only a failing or full disk is said to be one.
RepairOutcome repair(const MaintainedFiles& files, const AfterRebuild& afterRebuild = {});
RepairOutcome repair(const QString& folder, const AfterRebuild& afterRebuild = {});

// "Repair of the database is complete." and what was rebuilt and lost.
QString repairReport(const RepairOutcome& outcome);

// The distinct batch numbers of Header, in stored order.
QStringList storedBatchNumbers(const Database& db);

// Removes one survey (Summary, then Veh_Data, then Header, the batch number
// matched exactly, letter case included) in one transaction. An empty batch
// number deletes nothing. Returns the number of rows removed.
int deleteSurvey(Database& db, const QString& batchNumber);

}  // namespace vimbel
