// The batch program's spot speed commands: "stats" writes one survey's
// study, "compare" sets surveys side by side, both over the same filters.
#pragma once

#include "commands.h"
#include "database.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

namespace vimbel {

QList<QCommandLineOption> statsOptions();
QList<QCommandLineOption> compareOptions();

int runStats(const QCommandLineParser& p, Database& db, CommandContext& context);
int runCompare(const QCommandLineParser& p, Database& db, CommandContext& context);

}  // namespace vimbel
