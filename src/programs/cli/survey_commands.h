// The batch program's survey commands: "import" stores raw downloads as the
// import tab does; "list", "show", "flow" and "vehicles" write what is
// stored, as the windows show it.
#pragma once

#include "cli/command_support.h"

namespace vimbel {

int runImport(const QCommandLineParser& p, Database& db, CommandContext& context);
int runList(const QCommandLineParser& p, Database& db, CommandContext& context);
int runShow(const QCommandLineParser& p, Database& db, CommandContext& context);
int runFlow(const QCommandLineParser& p, Database& db, CommandContext& context);
int runVehicles(const QCommandLineParser& p, Database& db, CommandContext& context);

}  // namespace vimbel
