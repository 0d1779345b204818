/*
 * Routes a shown survey to the speed or the volume graph, and writes the text mark that identifies
 * the resulting picture. Chart and mark take their inputs from the same two helpers, so what the
 * mark lists follows what the chart is given.
 */
#include "graphs/survey_graph.h"

#include "graphs/chart_painter.h"
#include "graphs/speed_graph.h"
#include "graphs/volume_graph.h"

#include <QDir>

namespace vimbel {

namespace {

// Filled by position: the order must follow the fields of SpeedGraphInputs, where swapped strings
// would still compile.
SpeedGraphInputs speedInputs(const ShownSurvey& survey) {
    return {survey.batchChoice,      survey.header.radarMode,     survey.summary.paceLow,
            survey.summary.paceHigh, survey.summary.percentile85, survey.printerMode};
}

VolumeGraphInputs volumeInputs(const ShownSurvey& survey) {
    return {survey.batchChoice, survey.header.violationAlert, survey.printerMode};
}

}  // namespace

std::optional<ChartModel> buildSurveyGraph(const Database& db, const ShownSurvey& survey,
                                           SurveyGraph graph) {
    return graph == SurveyGraph::SpeedDistribution ? buildSpeedGraph(db, speedInputs(survey))
                                                   : buildVolumeGraph(db, volumeInputs(survey));
}

QSize surveyGraphPictureSize(SurveyGraph graph) {
    return graph == SurveyGraph::SpeedDistribution ? speedGraphPictureSize()
                                                   : volumeGraphPictureSize();
}

// Without a model nothing is rendered, and callers can test the result with isNull().
QImage surveyGraphPicture(const Database& db, const ShownSurvey& survey, SurveyGraph graph) {
    const std::optional<ChartModel> model = buildSurveyGraph(db, survey, graph);
    return model ? renderChartImage(*model, surveyGraphPictureSize(graph)) : QImage();
}

QByteArray surveyGraphMark(const QString& databasePath, const ShownSurvey& survey,
                           SurveyGraph graph) {
    const PrinterMode mode = survey.printerMode;
    // Making the path absolute and clean lets different spellings of one path, such as "a/../b.db"
    // and "b.db", give the same mark.
    QStringList lines{
        QStringLiteral("database=") + QDir::cleanPath(QDir(databasePath).absolutePath()),
        QStringLiteral("batch=") + survey.batchChoice,
        QStringLiteral("graph=") + (graph == SurveyGraph::SpeedDistribution
                                        ? QStringLiteral("speed distribution")
                                        : QStringLiteral("traffic volume")),
        QStringLiteral("mode=") + (mode == PrinterMode::BlackAndWhite ? QStringLiteral("laser")
                                                                      : QStringLiteral("colour")),
    };
    // Only texts this graph reads go in, so a changed pace leaves a volume graph's mark as it was.
    // A pace of 25 to 35 becomes "pace=25/35".
    if (graph == SurveyGraph::SpeedDistribution) {
        const SpeedGraphInputs in = speedInputs(survey);
        lines << QStringLiteral("radar=") + in.radarMode
              << QStringLiteral("pace=") + in.paceLow + u'/' + in.paceHigh
              << QStringLiteral("85th=") + in.percentile85;
    } else {
        lines << QStringLiteral("limit=") + volumeInputs(survey).postedLimit;
    }
    return lines.join(u'\n').toUtf8();
}

}  // namespace vimbel
