#include "cli/survey_report.h"

#include "graphs/survey_graph.h"
#include "reports/flow_rows.h"
#include "reports/report_frame.h"

namespace vimbel {

QImage surveyChartPicture(const Database& db, const ShownSurvey& survey, ReportKind kind,
                          PrinterMode mode) {
    ShownSurvey printed = survey;
    printed.printerMode = mode;
    const std::optional<SurveyGraph> graph = reportKindRow(kind).graph;
    return graph ? surveyGraphPicture(db, printed, *graph) : QImage();
}

ReportBuild buildSurveyReport(PageBuilder& vp, const ReportRegistry& registry, Database& db,
                              const ShownSurvey& survey, ReportKind kind, PrinterMode mode,
                              const QDate& today) {
    if (!registry.has(kind)) {
        return ReportBuild::NotInstalled;
    }
    // The flow rows are built for this survey first, as the report choice on
    // tab 2 does; the flow report then finds them its own and prints them.
    if (const std::optional<FlowBins> bins = reportKindRow(kind).bins) {
        buildFlowTable(db, flowSpanOf(survey), *bins);
    }
    ShownSurvey printed = survey;
    printed.printerMode = mode;
    const DrawnChart chart(surveyChartPicture(db, survey, kind, mode));
    setDefaultStyle(vp);
    ReportContext context{vp, printed, chart, db.path(), today, [] {}};
    return buildReportDocument(registry, kind, context);
}

}  // namespace vimbel
