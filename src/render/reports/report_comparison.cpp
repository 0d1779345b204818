/*
 * Puts the traffic volume chart on the shared graph page; if the frame can't begin a document it
 * returns at once, so nothing is drawn and finish() isn't called.
 */
#include "reports/report_comparison.h"

#include "pages/page_builder.h"
#include "reports/report_frame.h"
#include "reports/report_percentile.h"

namespace vimbel {

void speedComparisonReport(ReportContext& context) {
    ReportFrame frame(context);
    if (!frame.begin()) {
        return;
    }
    writeGraphReportPage(context, frame, QStringLiteral("Single Survey Summary"));
    placeChart(context.vp, SurveyGraph::TrafficVolume,
               context.charts.chartPicture(ReportKind::SpeedComparison, context.survey,
                                           context.databasePath));
    frame.finish(ReportFrame::RunningLine::Survey);
}

}  // namespace vimbel
