/*
 * Keeps the report kinds in one compile-time table and answers every lookup from it. A kind's row
 * is reached by index, which the check on order and count makes valid; titles, batch names and bin
 * sizes are searched for from the top, and the first match wins. installReports() hands the build
 * procedures to a registry, through which buildReportDocument() runs them.
 */
#include "reports/report_kinds.h"

#include "reports/field_setup_sheets.h"
#include "reports/report_comparison.h"
#include "reports/report_flow.h"
#include "reports/report_percentile.h"
#include "reports/report_spot_speed.h"
#include "reports/report_summary.h"

#include <algorithm>

namespace vimbel {

namespace {

// Row order serves twice, as the index by kind and as the order of the report choice. The two
// field setup rows have neither a choice entry nor a batch name, so they are reached by kind
// alone.
constexpr ReportKindRow kReportKinds[] = {
    {.kind = ReportKind::Percent85Graph,
     .title = "85th Percentile Report",
     .onReportChoice = true,
     .batchName = "percentile",
     .graph = SurveyGraph::SpeedDistribution,
     .build = percent85Graph},
    {.kind = ReportKind::SpeedComparison,
     .title = "Traffic Flow Report",
     .onReportChoice = true,
     .batchName = "comparison",
     .graph = SurveyGraph::TrafficVolume,
     .build = speedComparisonReport},
    {.kind = ReportKind::ReportSummary,
     .title = "Traffic Summary Report",
     .onReportChoice = true,
     .batchName = "summary",
     .build = reportSummary},
    {.kind = ReportKind::Report15min,
     .title = "15 Minute Traffic Flow",
     .onReportChoice = true,
     .batchName = "flow15",
     .bins = FlowBins::QuarterHour,
     .build = report15min},
    {.kind = ReportKind::ReportHour,
     .title = "Hour Traffic Flow",
     .onReportChoice = true,
     .batchName = "flowhour",
     .bins = FlowBins::Hour,
     .build = reportHour},
    {.kind = ReportKind::FieldSetup, .title = "Field Setup Form", .build = FieldSetup},
    {.kind = ReportKind::FieldSetup2, .title = "Blank Field Setup Form", .build = FieldSetup2},
    {.kind = ReportKind::SpotSpeedStudy,
     .title = "Spot Speed Study",
     .onReportChoice = true,
     .batchName = "spotspeed",
     .build = spotSpeedStudyReport},
};

// One row for each kind, in the kinds' order: a kind's row is found by its
// value.
constexpr bool oneRowPerKindInOrder() {
    for (std::size_t i = 0; i < std::size(kReportKinds); ++i) {
        // Report15min, for instance, stands at index 3 and so must have the value 3.
        if (kReportKinds[i].kind != ReportKind(i)) {
            return false;
        }
    }
    return std::size(kReportKinds) == kReportKindCount;
}
static_assert(oneRowPerKindInOrder(), "one row per report kind, in the kinds' order");

}  // namespace

std::span<const ReportKindRow> reportKinds() {
    return kReportKinds;
}

const ReportKindRow& reportKindRow(ReportKind kind) {
    // The index is not checked at run time, so the kind must be one of the enumerated values.
    return kReportKinds[std::size_t(kind)];
}

QString reportTitle(ReportKind kind) {
    return QString::fromLatin1(reportKindRow(kind).title);
}

QStringList reportChoiceTitles() {
    QStringList titles;
    for (const ReportKindRow& row : kReportKinds) {
        // Skipped rows shift the positions: Spot Speed Study is at index 7 in the table but 5 in
        // this list, so an entry is turned back into a kind by its title, not its position.
        if (row.onReportChoice) {
            titles << QString::fromLatin1(row.title);
        }
    }
    return titles;
}

std::optional<ReportKind> reportChoiceTitled(const QString& title) {
    for (const ReportKindRow& row : kReportKinds) {
        if (row.onReportChoice && title == QLatin1String(row.title)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::optional<ReportKind> reportKindNamed(const QString& name) {
    for (const ReportKindRow& row : kReportKinds) {
        // Rows without a batch name are passed over before the comparison, so no name can match
        // them.
        if (row.batchName != nullptr && name == QLatin1String(row.batchName)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

ReportKind flowReportKind(FlowBins bins) {
    // Rows without bins hold an empty optional, which equals no bin size. The result is
    // dereferenced unchecked, so each bin size passed in needs a row in the table.
    return std::find_if(std::begin(kReportKinds), std::end(kReportKinds),
                        [bins](const ReportKindRow& row) { return row.bins == bins; })
        ->kind;
}

void installReports(ReportRegistry& registry) {
    for (const ReportKindRow& row : kReportKinds) {
        if (row.build != nullptr) {
            registry.set(row.kind, row.build);
        }
    }
}

}  // namespace vimbel
