// The traffic-flow tables: vehicles per 15-minute or hour bin of a survey,
// from its start to its stop, with subtotals and a grand total, written as
// the rows of the Breakdown table that the grid and the reports show.
#pragma once

#include "database.h"
#include "shown_survey.h"

#include <QString>
#include <vector>

namespace vimbel {

struct BreakdownRow {
    QString cDate;
    QString cTime;
    QString cCount;
    QString cHourTotal;
    bool operator==(const BreakdownRow&) const = default;
};

// The survey and its span as the panel shows them: dates "mm/dd/yy", times
// "hh:mm AMPM" (a 24-hour "hh:mm" is read too).
struct FlowSpan {
    QString batchNumber;
    QString startDate;
    QString startTime;
    QString stopDate;
    QString stopTime;
};

FlowSpan flowSpanOf(const ShownSurvey& survey);

// Empties Breakdown and writes the table in one transaction, so a failure
// part-way leaves Breakdown empty rather than half a table; throws
// StoreError then, and when the span's dates or times cannot be read (in
// which case Breakdown is left as it was). Returns the rows written.
std::vector<BreakdownRow> buildQuarterHourTable(Database& db, const FlowSpan& span);
std::vector<BreakdownRow> buildHourTable(Database& db, const FlowSpan& span);

// The Breakdown rows in the order they were added.
std::vector<BreakdownRow> readBreakdown(const Database& db);

}  // namespace vimbel
