// The two traffic flow reports: the survey's heading and then every row of
// the Breakdown table as its traffic-flow table, in 15-minute or hour bins,
// subtotals shaded and the grand total labelled, over as many pages as the
// table needs.
#pragma once

#include "report_registry.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vimbel {

class PageBuilder;

// What tells the twins apart.
struct FlowReportTexts {
    QString title;
    QString columnHeadings;  // separated by vertical bars
};
FlowReportTexts quarterHourTexts();
FlowReportTexts hourTexts();

// Lays the rows out as the report's table at the cursor: column widths, the
// yellow header and subtotal cells, the grand-total label.
void writeFlowTable(PageBuilder& vp, const QString& columnHeadings, std::vector<QStringList> rows);

// Builds one traffic flow report from the Breakdown rows of the database at
// context.databasePath. A database or table that cannot be read ends the
// report with a line saying so under the heading.
void reportFlow(ReportContext& context, const FlowReportTexts& texts);
void report15min(ReportContext& context);
void reportHour(ReportContext& context);

}  // namespace vimbel
