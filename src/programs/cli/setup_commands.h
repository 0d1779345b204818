// The batch program's setting-up commands, which set a database up rather
// than work on one, so nothing is opened before they run: "where", "init",
// "copy", and the program's own --version.
#pragma once

#include "cli/command_support.h"

namespace vimbel {

int runWhere(const QCommandLineParser& p, CommandContext& context);
int runInit(const QCommandLineParser& p, CommandContext& context);
int runCopy(const QCommandLineParser& p, CommandContext& context);
int runVersion(const QCommandLineParser& p, CommandContext& context);

}  // namespace vimbel
