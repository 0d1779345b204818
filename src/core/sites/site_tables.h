// A site's history and the program summary as tidy tables, one row a
// survey, every value typed: what the CSV, the JSON, the workbook and the
// printed pages of them are made from.
#pragma once

#include "sites/site_figures.h"
#include "stats/tidy_tables.h"

namespace vimbel {

// The weekday and clock hour of a week's hour: "Mon 07:00".
QString weekHourText(const WeekHour& hour);

// history: site, batch, first_day, last_day, days, vehicles,
// average_daily_volume, mean_speed, p85_speed, max_speed,
// over_limit_percent, over_limit_plus10_percent, posted_limit,
// top_enforcement_hour, unit; the earliest survey first. Speeds and shares
// rounded to 0.1 as the study shows them.
TidyTable siteHistoryTable(const SiteHistory& history);

// program: rank, then the history's columns; the ranked order.
TidyTable programSummaryTable(const ProgramSummary& summary);

// The summary's totals: one row of from, to, sites, surveys, vehicles,
// over_limit, over_limit_percent.
TidyTable programTotalsTable(const ProgramSummary& summary);

}  // namespace vimbel
