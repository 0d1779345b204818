/*
 * Chooses between the speed distribution and the traffic volume graph of a survey and hands the
 * matching inputs to that graph's builder. A picture is the built model rendered at that graph's
 * own size. The mark is a text of the same inputs, taken from the same two helpers as the graph,
 * so that graphs can be compared without being built.
 */
#include "survey_graph.h"

#include "chart_painter.h"
#include "speed_graph.h"
#include "volume_graph.h"

#include <QDir>

namespace vimbel {

namespace {

// The values fill SpeedGraphInputs by position. Several are texts side by side, so a swapped pair,
// such as the two pace limits, could compile unnoticed.
SpeedGraphInputs speedInputs(const ShownSurvey& survey, PrinterMode mode) {
    return {survey.batchChoice,
            survey.radarMode(),
            survey.summaryText(QStringLiteral("Pace_Low")),
            survey.summaryText(QStringLiteral("Pace_High")),
            survey.summaryText(QStringLiteral("85th_Percentile")),
            mode};
}

VolumeGraphInputs volumeInputs(const ShownSurvey& survey, PrinterMode mode) {
    return {survey.batchChoice, survey.headerText(QStringLiteral("Violation_Alert")), mode};
}

}  // namespace

std::optional<ChartModel> buildSurveyGraph(const Database& db, const ShownSurvey& survey,
                                           SurveyGraph graph, PrinterMode mode) {
    return graph == SurveyGraph::SpeedDistribution
               ? buildSpeedGraph(db, speedInputs(survey, mode))
               : buildVolumeGraph(db, volumeInputs(survey, mode));
}

QSize surveyGraphPictureSize(SurveyGraph graph) {
    return graph == SurveyGraph::SpeedDistribution ? speedGraphPictureSize()
                                                   : volumeGraphPictureSize();
}

QImage surveyGraphPicture(const Database& db, const ShownSurvey& survey, SurveyGraph graph,
                          PrinterMode mode) {
    const std::optional<ChartModel> model = buildSurveyGraph(db, survey, graph, mode);
    // When the builder gives no model the result is a null QImage, which callers can tell by
    // isNull().
    return model ? renderChartImage(*model, surveyGraphPictureSize(graph)) : QImage();
}

// Makes one "key=value" line for each input. No Database is passed in, so equal marks mean the
// same graph was asked for, not that the stored vehicles are the same.
QByteArray surveyGraphMark(const QString& databasePath, const ShownSurvey& survey,
                           SurveyGraph graph, PrinterMode mode) {
    // The path is made absolute and cleaned, so that "data/../x.mdb" and "x.mdb" give the same
    // line.
    QStringList lines{
        QStringLiteral("database=") + QDir::cleanPath(QDir(databasePath).absolutePath()),
        QStringLiteral("batch=") + survey.batchChoice,
        QStringLiteral("graph=") + (graph == SurveyGraph::SpeedDistribution
                                        ? QStringLiteral("speed distribution")
                                        : QStringLiteral("traffic volume")),
        QStringLiteral("mode=") + (mode == PrinterMode::BlackAndWhite ? QStringLiteral("laser")
                                                                      : QStringLiteral("colour")),
    };
    // Only the inputs the chosen graph uses are added; a pace of 25 to 35 gives "pace=25/35". An
    // input added to either graph's structure needs a line here too, or a change in it leaves the
    // mark the same.
    if (graph == SurveyGraph::SpeedDistribution) {
        const SpeedGraphInputs in = speedInputs(survey, mode);
        lines << QStringLiteral("radar=") + in.radarMode
              << QStringLiteral("pace=") + in.paceLow + u'/' + in.paceHigh
              << QStringLiteral("85th=") + in.percentile85;
    } else {
        lines << QStringLiteral("limit=") + volumeInputs(survey, mode).postedLimit;
    }
    return lines.join(u'\n').toUtf8();
}

}  // namespace vimbel
