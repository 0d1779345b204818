// Every report kind in one table: its title, its name in the batch program,
// what it needs before it is built (a graph drawn, flow rows binned) and the
// procedure that builds it. Tab 2's report choice, the graph and grid buttons
// of tab 3, the field setup buttons of tab 4, the preview and the batch
// program all read this table; a new report is one row here and its
// procedure.
#pragma once

#include "base/report_chart.h"
#include "base/report_kind.h"
#include "reports/flow_rows.h"
#include "reports/report_registry.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace vimbel {

struct ReportKindRow {
    ReportKind kind{};
    // The report's name as the operator chooses it on tab 2 and as the
    // printer queue and the PDF's title show it.
    const char* title = nullptr;
    // Listed in tab 2's report choice (in table order).
    bool onReportChoice = false;
    // The --kind name of the batch program's report command; nullptr for a
    // report the batch program does not file.
    const char* batchName = nullptr;
    // The graph drawn (and left on the clipboard) before the report is
    // previewed, and whose picture the report places.
    std::optional<SurveyGraph> graph = std::nullopt;
    // The flow rows built into Breakdown before the report is previewed.
    std::optional<FlowBins> bins = std::nullopt;
    // The report procedure: what the preview and the batch program build.
    void (*build)(ReportContext& context) = nullptr;
};

// The table, in the order of tab 2's report choice.
std::span<const ReportKindRow> reportKinds();

// The kind's row; every kind has one.
const ReportKindRow& reportKindRow(ReportKind kind);

// The report's title (ReportKindRow::title).
QString reportTitle(ReportKind kind);

// The entries of tab 2's report choice, in order.
QStringList reportChoiceTitles();

// The report choice entry with this exact title; nothing for another text.
std::optional<ReportKind> reportChoiceTitled(const QString& title);

// The kind a batch program --kind name stands for; nothing for an unknown
// name.
std::optional<ReportKind> reportKindNamed(const QString& name);

// The first kind that prints the flow rows of this bin size: what tab 3's
// grid buttons leave for "Print Graph /Chart".
ReportKind flowReportKind(FlowBins bins);

// Fills a registry with the system's reports, each kind's procedure.
void installReports(ReportRegistry& registry);

}  // namespace vimbel
