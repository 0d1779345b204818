// The batch program's reports and studies: "report" files a survey's report
// as a PDF, "stats" writes one survey's spot speed study, "compare" sets
// surveys side by side, the last two over the same filters.
#pragma once

#include "cli/command_support.h"

#include <QCommandLineOption>
#include <QList>

namespace vimbel {

// "summary, percentile, comparison, flow15 or flowhour": the report's --kind
// names as its help and its refusal list them.
QString batchKindChoice();

QList<QCommandLineOption> statsOptions();
QList<QCommandLineOption> compareOptions();

int runReport(const QCommandLineParser& p, Database& db, CommandContext& context);
int runStats(const QCommandLineParser& p, Database& db, CommandContext& context);
int runCompare(const QCommandLineParser& p, Database& db, CommandContext& context);

}  // namespace vimbel
