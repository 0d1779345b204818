#include "survey_report.h"

#include "breakdown.h"
#include "chart_widget.h"
#include "report_frame.h"
#include "speed_graph.h"
#include "volume_graph.h"

namespace vimbel {

QImage surveyChartPicture(const Database& db, const ShownSurvey& survey, int kind,
                          PrinterMode mode) {
    // The same inputs the graphs tab hands its two graphs.
    if (kind == report_kind::Percent85Graph) {
        const SpeedGraphInputs inputs{survey.batchChoice,
                                      survey.radarMode(),
                                      survey.summaryText(QStringLiteral("Pace_Low")),
                                      survey.summaryText(QStringLiteral("Pace_High")),
                                      survey.summaryText(QStringLiteral("85th_Percentile")),
                                      mode};
        const std::optional<ChartModel> model = buildSpeedGraph(db, inputs);
        return model ? renderChartImage(*model, speedGraphPictureSize()) : QImage();
    }
    if (kind == report_kind::TrafficFlowGraph) {
        const VolumeGraphInputs inputs{survey.batchChoice,
                                       survey.headerText(QStringLiteral("Violation_Alert")), mode};
        const std::optional<ChartModel> model = buildVolumeGraph(db, inputs);
        return model ? renderChartImage(*model, volumeGraphPictureSize()) : QImage();
    }
    return {};
}

ReportBuild buildSurveyReport(PageBuilder& vp, const ReportRegistry& registry, Database& db,
                              const ShownSurvey& survey, int kind, PrinterMode mode,
                              const QDate& today) {
    if (!registry.has(kind)) {
        return ReportBuild::NotInstalled;
    }
    // The flow reports print the Breakdown rows as they stand, so they are
    // built for this survey first, as the report choice on tab 2 does.
    if (kind == report_kind::Report15min) {
        buildQuarterHourTable(db, flowSpanOf(survey));
    } else if (kind == report_kind::ReportHour) {
        buildHourTable(db, flowSpanOf(survey));
    }
    const StoredSurveyView view(survey, mode, surveyChartPicture(db, survey, kind, mode));
    setDefaultStyle(vp);
    vp.setDocumentTitle(reportTitle(kind));
    ReportContext context{vp, view, db.path(), today, [] {}};
    if (!registry.run(kind, context) || vp.documentFailed() || vp.pageCount() == 0) {
        return ReportBuild::NothingBuilt;
    }
    return ReportBuild::Built;
}

}  // namespace vimbel
