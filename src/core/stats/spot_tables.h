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
// The traffic volume over whole days: the average day, weekday and weekend
// day, each with the whole days it is taken over.
CsvTable studyVolumeTable(const SpotSpeedStudy& study);
// Each whole day and the average weekday: the day's volume, its AM and PM
// peak hours (start, volume, peak hour factor, K factor, approaching /
// receding split) and the day's split; "-" where a half day had no vehicle.
CsvTable studyPeaksTable(const SpotSpeedStudy& study);
// The 168 hours of the week, Monday 00:00 first, one row each: the times
// the survey covered the hour and its figures, in all and per week.
CsvTable studyWeekHoursTable(const SpotSpeedStudy& study);
// The enforcement hours, the most vehicles over the limit + 10 per week
// first, with the same figures as the hours of the week.
CsvTable studyEnforcementHoursTable(const SpotSpeedStudy& study);
// The survey, its unit and limit, the filters, what they left out, the
// busiest hour and the average daily volume, one line each; then the
// sign's angle and the school zone, each when the study corrects for it.
QStringList studyNotes(const SpotSpeedStudy& study);
// "Sign at 30° to the traffic: each reading divided by cos 30° (0.866)" and
// the school zone's schedule; empty when the study has no such correction.
QString signAngleStatement(const SpotCorrections& corrections);
QString schoolZoneStatement(const SpotCorrections& corrections, const QString& unit);
// Which 85th percentile and pace is which: the study's are measured from
// every vehicle counted, the Summary's (named when it has them) estimated
// from the average speed.
QString measuredFiguresNote(const SpotSpeedStudy& study, const SummaryRow& summary);

// The studies side by side, then each later one against the first.
CsvTable comparisonTable(const SpotComparison& comparison);

}  // namespace vimbel
