// The batch program's maintenance commands, the buttons of the Database
// Management dialog: "check", "backup", "repair" and "restore". They work on
// the database file itself, so it is not opened for them.
#pragma once

#include "cli/command_support.h"
#include "store/maintenance_steps.h"

namespace vimbel {

using FileHandler = int (*)(const MaintainedFiles&, CommandContext&);

// The handler run on the files of the database the line names (--db PATH
// and its backup beside it, or those in the data folder); a server is
// refused, its backups being its own tools' work.
CommandHandler onDatabaseFiles(const QString& name, FileHandler run);

int runCheck(const MaintainedFiles& files, CommandContext& context);
int runBackup(const MaintainedFiles& files, CommandContext& context);
int runRepair(const MaintainedFiles& files, CommandContext& context);
int runRestore(const MaintainedFiles& files, CommandContext& context);

// The lines after the options in each of their --help.
QString maintenanceHelpAfter();

}  // namespace vimbel
