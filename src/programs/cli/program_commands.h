// The batch program's history and program: "history" writes a site's
// surveys by date, with a comparison of two of them when asked; "program"
// writes the program summary of a period, the surveys ranked by the share
// over the limit (core/sites).
#pragma once

#include "cli/command_support.h"

#include <QCommandLineOption>
#include <QList>

namespace vimbel {

QList<QCommandLineOption> historyOptions();
QList<QCommandLineOption> programOptions();

int runHistory(const QCommandLineParser& p, Database& db, CommandContext& context);
int runProgram(const QCommandLineParser& p, Database& db, CommandContext& context);

}  // namespace vimbel
