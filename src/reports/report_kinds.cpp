// The reports the preview builds, one line per report kind as each is
// written.
#include "field_setup_sheets.h"
#include "report_comparison.h"
#include "report_flow.h"
#include "report_percentile.h"
#include "report_registry.h"
#include "report_summary.h"

namespace vimbel {

void installReports(ReportRegistry& registry) {
    registry.set(report_kind::FieldSetup, FieldSetup);
    registry.set(report_kind::FieldSetup2, FieldSetup2);
    registry.set(report_kind::Percent85Graph, percent85Graph);
    registry.set(report_kind::TrafficFlowGraph, trafficFlowGraph);
    registry.set(report_kind::ReportSummary, reportSummary);
    registry.set(report_kind::Report15min, report15min);
    registry.set(report_kind::ReportHour, reportHour);
}

}  // namespace vimbel
