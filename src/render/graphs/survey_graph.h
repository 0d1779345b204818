// The two graphs of a selected survey drawn from the texts tab 2 shows, and
// the mark that tells which survey, graph and printer mode a chart picture
// on the clipboard was made for. The graphs tab, the preview's graph reports
// and the batch program all draw through here, so the three give one chart.
#pragma once

#include "base/report_chart.h"
#include "graphs/chart_model.h"
#include "stats/shown_survey.h"
#include "store/database.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace vimbel {

// The chart of the survey in the colours of its printer mode; nothing when
// it has no vehicles (or none is selected). Throws StoreError when the
// survey cannot be read.
std::optional<ChartModel> buildSurveyGraph(const Database& db, const ShownSurvey& survey,
                                           SurveyGraph graph);

// The picture size that fills the graph's report chart box.
QSize surveyGraphPictureSize(SurveyGraph graph);

// The chart as the report places it; a null image for a survey without
// vehicles. Throws StoreError when the survey cannot be read.
QImage surveyGraphPicture(const Database& db, const ShownSurvey& survey, SurveyGraph graph);

// What a picture of this graph is made for: the database, the survey and
// every shown text the graph reads, the graph and the printer mode. Two
// pictures with the same mark show the same chart.
QByteArray surveyGraphMark(const QString& databasePath, const ShownSurvey& survey,
                           SurveyGraph graph);

}  // namespace vimbel
