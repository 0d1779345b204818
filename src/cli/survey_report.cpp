/*
 * Builds one survey report on a page builder in a fixed order: flow rows for the two flow kinds,
 * the chart picture, the style and title, and last the registered procedure, which gets its inputs
 * through one ReportContext. Nothing here catches an exception, so a database failure passes
 * straight to the caller.
 */
#include "survey_report.h"

#include "flow_rows.h"
#include "report_frame.h"
#include "survey_graph.h"

namespace vimbel {

QImage surveyChartPicture(const Database& db, const ShownSurvey& survey, int kind,
                          PrinterMode mode) {
    // The graph call takes no mode of its own, so the mode travels in a copy and the caller's
    // survey keeps its own.
    ShownSurvey printed = survey;
    printed.printerMode = mode;
    if (kind == report_kind::Percent85Graph) {
        return surveyGraphPicture(db, printed, SurveyGraph::SpeedDistribution);
    }
    if (kind == report_kind::TrafficFlowGraph) {
        return surveyGraphPicture(db, printed, SurveyGraph::TrafficVolume);
    }
    return {};
}

ReportBuild buildSurveyReport(PageBuilder& vp, const ReportRegistry& registry, Database& db,
                              const ShownSurvey& survey, int kind, PrinterMode mode,
                              const QDate& today) {
    // Checked first, so an unregistered kind leaves both the flow table and vp untouched.
    if (!registry.has(kind)) {
        return ReportBuild::NotInstalled;
    }
    // The flow rows are built for this survey first, as the report choice on
    // tab 2 does; the flow report then finds them its own and prints them.
    if (kind == report_kind::Report15min) {
        buildFlowTable(db, flowSpanOf(survey), FlowBins::QuarterHour);
    } else if (kind == report_kind::ReportHour) {
        buildFlowTable(db, flowSpanOf(survey), FlowBins::Hour);
    }
    ShownSurvey printed = survey;
    printed.printerMode = mode;
    // Runs for every kind: ReportHour, for example, matches neither graph and passes on a null
    // picture.
    const DrawnChart chart(surveyChartPicture(db, survey, kind, mode));
    setDefaultStyle(vp);
    vp.setDocumentTitle(reportTitle(kind));
    ReportContext context{vp, printed, chart, db.path(), today, [] {}};
    // The procedure must run before the other two tests mean anything; a run that succeeds but
    // leaves zero pages still counts as NothingBuilt.
    if (!registry.run(kind, context) || vp.documentFailed() || vp.pageCount() == 0) {
        return ReportBuild::NothingBuilt;
    }
    return ReportBuild::Built;
}

}  // namespace vimbel
