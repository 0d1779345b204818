// Care of the survey database in the application's folder while no window
// holds it open: backup with compaction, restore, replacement by the empty
// copy, repair, and the deletion of one survey. None of them ever leaves the
// folder without a complete vimbel.mdb.
#pragma once

#include "database.h"
#include "maintenance.h"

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

// Writes a compacted copy of a database into a new file; the backup takes
// one so that a test can make the compaction fail.
using Compactor = std::function<void(const QString& source, const QString& destination)>;

// The file of that name in the folder, its letter case disregarded ("Vimbel.BAK"
// is the backup); the lower-case path in the folder when there is none.
QString folderFile(const QString& folder, const QString& name);
bool backupExists(const QString& folder);

// The current vimbel.mdb becomes vimbel.bak (an older backup is removed) and a
// compacted copy of it becomes vimbel.mdb. On failure vimbel.mdb is the
// database as it was and StoreError names what failed.
void backupDatabase(const QString& folder, const Compactor& compact = compactDatabase);

// Puts a copy of vimbel.bak in place of vimbel.mdb in one step. A missing
// backup or a failed copy throws and leaves vimbel.mdb as it was.
void restoreBackup(const QString& folder);

// Puts a copy of the empty database vimbel.emp in place of vimbel.mdb; a
// missing vimbel.emp throws and changes nothing.
void replaceWithEmpty(const QString& folder);

// Repairs vimbel.mdb in place; a database beyond repair throws.
void repair(const QString& folder);

// The distinct batch numbers of Header, in stored order.
QStringList storedBatchNumbers(const Database& db);

// Removes one survey (Summary, then Veh_Data, then Header, the batch number
// matched exactly, letter case included) in one transaction. An empty batch
// number deletes nothing. Returns the number of rows removed.
int deleteSurvey(Database& db, const QString& batchNumber);

}  // namespace vimbel
