// The spot speed study as tables of texts: a caption and one text per
// column, ready for a terminal, a spreadsheet, a grid or a printed page.
#pragma once

#include "stats/csv.h"
#include "stats/spot_compare.h"
#include "stats/spot_speed.h"
#include "stats/summary.h"

#include <QStringList>

namespace vimbel {

// The value rounded to the given decimals, a half away from zero; never -0.
double roundedTo(double value, int decimals);
// The same as a text with exactly that many decimals ("41.0").
QString decimalText(double value, int decimals);
// "2003-06-21T07:00": a clock hour or minute in ISO 8601.
QString isoMinute(const QDateTime& when);

// The figures of all vehicles and of each direction, one row per figure;
// "-" where a direction has no vehicle or the figure needs two vehicles.
CsvTable studyFiguresTable(const SpotSpeedStudy& study);
// The speed bins of one group.
CsvTable studyBinsTable(const SpeedFigures& figures);
// Hours 00 to 23 of all days together, and each date.
CsvTable studyHoursTable(const SpotSpeedStudy& study);
CsvTable studyDaysTable(const SpotSpeedStudy& study);
// The survey, its unit and limit, the filters, what they left out, the
// busiest hour and the average daily volume, one line each.
QStringList studyNotes(const SpotSpeedStudy& study);
// Which 85th percentile and pace is which: the study's are measured from
// every vehicle counted, the Summary's (named when it has them) estimated
// from the average speed.
QString measuredFiguresNote(const SpotSpeedStudy& study, const SummaryRow& summary);

// The studies side by side, then each later one against the first.
CsvTable comparisonTable(const SpotComparison& comparison);

}  // namespace vimbel
