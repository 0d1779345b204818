// A site's history and the program summary as Excel workbooks: the rows of
// their tidy tables in one sheet, typed cells (numbers, dates), the units in
// the captions; the summary's totals in a second sheet.
//   history: "Site History"
//   program: "Program Summary", "Totals"
// Written whole or not at all, as every workbook is.
#pragma once

#include "base/outcome.h"
#include "sites/site_figures.h"
#include "stats/csv.h"

#include <QString>

namespace vimbel {

// Into the file: a working file beside it, synced and renamed into its
// place; on a failure a file there before is left as it was. The reason in
// words fit to follow "could not be written: ".
Outcome writeSiteHistoryWorkbook(const SiteHistory& history, const QString& path);
Outcome writeProgramWorkbook(const ProgramSummary& summary, const QString& path);
// The same bytes into a sink (standard output).
Outcome writeSiteHistoryWorkbook(const SiteHistory& history, const ByteSink& sink);
Outcome writeProgramWorkbook(const ProgramSummary& summary, const ByteSink& sink);

}  // namespace vimbel
