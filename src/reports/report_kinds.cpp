/*
 * Answers questions about report kinds from one constant table: titles, the report choice list,
 * batch names, flow bins and the procedure that builds each report. The lookups scan the table
 * from the top and installReports copies its procedures into a registry, so a kind is added or
 * changed in its row.
 */
#include "report_kinds.h"

#include "field_setup_sheets.h"
#include "report_comparison.h"
#include "report_flow.h"
#include "report_percentile.h"
#include "report_summary.h"

#include <algorithm>

namespace vimbel {

namespace {

// Row order is also the order of the titles in the report choice. The two field setup forms are
// kept out of that list and have no batch name.
constexpr ReportKindRow kReportKinds[] = {
    {ReportKind::Percent85Graph, "85th Percentile Report", true, "percentile",
     SurveyGraph::SpeedDistribution, std::nullopt, percent85Graph},
    {ReportKind::SpeedComparison, "Traffic Flow Report", true, "comparison",
     SurveyGraph::TrafficVolume, std::nullopt, speedComparisonReport},
    {ReportKind::ReportSummary, "Traffic Summary Report", true, "summary", std::nullopt,
     std::nullopt, reportSummary},
    {ReportKind::Report15min, "15 Minute Traffic Flow", true, "flow15", std::nullopt,
     FlowBins::QuarterHour, report15min},
    {ReportKind::ReportHour, "Hour Traffic Flow", true, "flowhour", std::nullopt, FlowBins::Hour,
     reportHour},
    {ReportKind::FieldSetup, "Field Setup Form", false, nullptr, std::nullopt, std::nullopt,
     FieldSetup},
    {ReportKind::FieldSetup2, "Blank Field Setup Form", false, nullptr, std::nullopt, std::nullopt,
     FieldSetup2},
};

}  // namespace

std::span<const ReportKindRow> reportKinds() {
    return kReportKinds;
}

// The search result is dereferenced unchecked, so every kind passed in must have a row.
const ReportKindRow& reportKindRow(ReportKind kind) {
    return *std::find_if(std::begin(kReportKinds), std::end(kReportKinds),
                         [kind](const ReportKindRow& row) { return row.kind == kind; });
}

QString reportTitle(ReportKind kind) {
    return QString::fromLatin1(reportKindRow(kind).title);
}

QStringList reportChoiceTitles() {
    QStringList titles;
    for (const ReportKindRow& row : kReportKinds) {
        if (row.onReportChoice) {
            titles << QString::fromLatin1(row.title);
        }
    }
    return titles;
}

// Undoes reportChoiceTitles, so titles in the choice must stay distinct: the first match wins.
// "Field Setup Form" gives nullopt, as it is not in the choice.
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
        // Without the null test an empty name would match a row that has no batch name.
        if (row.batchName != nullptr && name == QLatin1String(row.batchName)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

ReportKind flowReportKind(FlowBins bins) {
    // Rows without bins hold nullopt, which equals no FlowBins value, so only the flow reports can
    // match. Each value needs a row here too.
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
