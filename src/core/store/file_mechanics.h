// The mechanics of a whole survey database file, done while no window holds
// it open: checking it, holding it against every other handle, a compacted
// copy into a new file, a page-for-page copy into another database, and the
// salvage of a damaged file from the rows that can still be read. The
// operator's steps on the application folder (maintenance_steps.h) are made
// of these.
#pragma once

#include "store/database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vimbel {

// Maintenance would not go on, and changed nothing: the database is damaged,
// another program (a window, the batch program) has it open, a file it
// needs (the backup, the empty copy) is missing, or the database or its
// folder may only be read.
class MaintenanceRefused : public StoreError {
  public:
    enum class Reason { Damaged, InUse, Missing, ReadOnly };
    MaintenanceRefused(Reason reason, const QString& message)
        : StoreError(message), reason_(reason) {}
    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

struct TableRows {
    QString table;
    qint64 rows = 0;
    friend bool operator==(const TableRows&, const TableRows&) = default;
};

// What a check of the whole file found.
struct Inspection {
    // The damage in words ("the index Veh_Data_Speed is damaged: ..."); empty
    // when the file is sound.
    QStringList damage;
    // The rows that could be read, table by table, the seven survey tables
    // first.
    QList<TableRows> rows;
    bool sound() const { return damage.isEmpty(); }
};

// "Header 13, Veh_Data 6888, ..." for messages.
QString describeRows(const QList<TableRows>& rows);

// Reads every table and every index of the database and runs the engine's
// integrity check. Damage goes into the result; a failure to read that is
// not damage (a full or failing disk, a lock) throws StoreError.
Inspection inspectDatabase(const Database& db);

// Opens an existing file as it is: its journal mode is not changed, so a
// check or a copy leaves the file's bytes alone. A missing file throws.
// Alone, for a file no one else uses (a backup, the empty copy, a copy just
// written): the handle keeps its locks and leaves no log files behind.
Database openAsItIs(const QString& path, bool alone = false);

// What holding the file does about another handle that has it open.
enum class OthersOpen {
    // Waits a moment for it to close. For steps that keep every survey the
    // file holds when they get it (backup, repair): whatever the other
    // program stored in the meantime is kept.
    Wait,
    // Refuses at once. For steps that throw the file's surveys away
    // (restore, replace): waiting for an import to finish and then putting
    // the backup in its place would lose the survey the import has just
    // reported stored.
    Refuse,
};

// The database file held for maintenance: no other handle has it open, and
// none can read or write it until this one is closed. Other handles are
// found through the engine's own locks on the file. A file another handle
// holds throws MaintenanceRefused (InUse); a file that is not a readable
// database throws MaintenanceRefused (Damaged); a file, or a folder, that
// may only be read throws MaintenanceRefused (ReadOnly); a failure to read
// throws StoreError.
Database holdDatabase(const QString& path, OthersOpen others = OthersOpen::Wait);

// Opens the file for a check that changes nothing: as it is where it can be
// written, read-only (needing no new file beside it) where it cannot.
Database openForReading(const QString& path);

// Writes a compacted copy of source to destination, which must not exist.
// Throws StoreError naming what failed; source is never changed.
void compactDatabase(const QString& source, const QString& destination);
void compactInto(const Database& source, const QString& destination);

// Writes every page of source into destination in one transaction of the
// destination, which then holds exactly what source holds. Cut short, the
// destination's journal brings its old contents back.
void copyDatabase(const Database& source, Database& destination);

// Makes sure what was written to the file, or a rename in the folder,
// has reached the disk.
void syncFile(const QString& path);
void syncFolderOf(const QString& path);

// What a repair did, in words for the operator.
struct RepairOutcome {
    // The damage found before the repair; empty when the file was sound and
    // nothing was changed.
    QStringList damage;
    // What was rebuilt or kept ("the index Veh_Data_Speed was rebuilt",
    // "Veh_Data: 6888 rows kept").
    QStringList recovered;
    // What could not be kept ("Veh_Data: rows after 4120 could not be read").
    QStringList lost;
    // What the caller's own pass over the rebuilt rows did (the surveys whose
    // statistics were worked out anew from the vehicles left).
    QStringList rebuilt;
    // Where the damaged file was kept, whole, before rows were given up; empty
    // when nothing was lost.
    QString damagedCopy;
    bool changed() const { return !damage.isEmpty(); }
};

// A pass over the rebuilt database before it takes the damaged one's place,
// given what the salvage found; it adds its lines to outcome.rebuilt and
// throws StoreError to stop the repair.
using AfterRebuild = std::function<void(Database& rebuilt, RepairOutcome& outcome)>;

// Repairs the file: a sound file is left as it is; a damaged one is rebuilt
// into a temporary file beside it from every row that can still be read
// (tables from their rows, indexes anew), the new file is checked, and then
// written into the held database in one transaction, so that a complete
// database is there at every moment. A row the damaged pages give twice is
// kept once. A file beyond repair (its list of tables unreadable) throws
// MaintenanceRefused (Damaged); another handle on it MaintenanceRefused
// (InUse); a full or failing disk StoreError, with the file unchanged.
RepairOutcome repairDatabase(const QString& path, const AfterRebuild& afterRebuild = {});

}  // namespace vimbel
