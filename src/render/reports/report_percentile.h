// The 85th percentile and pace report: the survey's statistics and settings
// around the speed distribution chart, with a legend for the pace and the
// 85th-percentile bar. Its page, without the legend, is also the page of the
// vehicle speed comparison report.
#pragma once

#include "base/report_chart.h"
#include "reports/current_survey.h"
#include "reports/report_registry.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace vimbel {

class PageBuilder;
class ReportFrame;

// The legend's pace swatch: light grey for a black-and-white laser, green
// otherwise.
QColor paceSwatchColour(PrinterMode mode);

// The page of the graph reports up to their chart: rules, boxes, the title
// block with the given title, the batch, place and the statistics in two
// columns. Leaves one column and the cursor below the last statistics line.
void writeGraphReportPage(ReportContext& context, ReportFrame& frame, const QString& title);

// Places the graph's picture into its chart box, the box's top-left corner
// kReportChartTop below the top margin at the left margin. Without a picture
// the box is left empty and outlined, so the page still shows where the
// chart goes.
QRectF placeChart(PageBuilder& vp, SurveyGraph graph, const QImage& picture);

// Builds the 85th percentile and pace report.
void percent85Graph(ReportContext& context);

}  // namespace vimbel
