// Paints a ChartModel as a bar chart. One paint function serves the window's
// chart widget, the clipboard picture and the report pages, so all three show
// the same chart.
#pragma once

#include "graphs/chart_model.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace vimbel {

// Where the parts of a chart fall inside the area it is painted into.
struct ChartLayout {
    QRectF plot;               // the bars stand on its bottom edge
    std::vector<QRectF> bars;  // one per point; zero height for a zero value
    double axisTop = 1;        // the value at the top of the plot
    double axisStep = 1;       // the value between two grid lines
};

ChartLayout chartLayout(const QRectF& area, const ChartModel& model);

void paintChart(QPainter& painter, const QRectF& area, const ChartModel& model);

// The chart as a picture on white, marked with the given resolution so a
// page places it at its intended size.
QImage renderChartImage(const ChartModel& model, QSize size, int dotsPerInch = 300);

// The clipboard format that names what a chart picture there was made for.
inline constexpr char kChartMarkFormat[] = "application/x-vimbel-chart-mark";

// Leaves the chart's picture on the system clipboard for the graph reports,
// marked with what it was made for (see surveyGraphMark).
void copyChartPicture(const ChartModel& model, QSize size, const QByteArray& mark);

// The clipboard's picture when this program left it there with this mark;
// a null image for any other picture (another survey's, another mode's, one
// another program copied) and for an empty clipboard.
QImage markedClipboardPicture(const QByteArray& mark);

}  // namespace vimbel
