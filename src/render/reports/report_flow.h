// The two traffic flow reports: the survey's heading and then every row of
// the Breakdown table as its traffic-flow table, in 15-minute or hour bins,
// subtotals shaded and the grand total labelled, over as many pages as the
// table needs.
#pragma once

#include "reports/flow_rows.h"
#include "reports/report_registry.h"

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
void writeFlowTable(PageBuilder& vp, const QString& columnHeadings, std::vector<QStringList> rows,
                    const Progress& progress = {});

// Builds one traffic flow report of the selected survey from the Breakdown
// rows of the database at context.databasePath, built afresh for the survey
// and bin size when they hold another table (see flowRowsFor). Without a
// survey, and when the database or table cannot be read, a line under the
// heading says so in place of the table. The progress runs over building
// the table and laying out its pages; a cancel throws Cancelled.
void reportFlow(ReportContext& context, const FlowReportTexts& texts, FlowBins bins);
void report15min(ReportContext& context);
void reportHour(ReportContext& context);

}  // namespace vimbel
