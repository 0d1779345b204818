// The batch program's export: "export" writes stored surveys into one Excel
// workbook, a set of sheets for each (core/workbook).
#pragma once

#include "cli/command_support.h"

#include <QCommandLineOption>
#include <QList>

namespace vimbel {

QList<QCommandLineOption> exportOptions();

int runExport(const QCommandLineParser& p, Database& db, CommandContext& context);

}  // namespace vimbel
