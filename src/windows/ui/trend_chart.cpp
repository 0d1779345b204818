/*
 * Paints the whole chart anew from the stored points on each paint event; between paints it keeps
 * just the points and the unit, no scales or positions. setPoints sorts the points and asks for a
 * repaint, and paintEvent relies on that order, taking the first and last points as the ends of
 * the time axis. Painting runs from the background and legend through the frame, the two scales
 * and the dates to the lines, so the data lies on top of the grid.
 */
#include "ui/trend_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vimbel {

namespace {

// Dark enough to read on white and apart from each other for every kind of
// colour sight; the marks (dots, squares) tell them apart besides.
const QColor kSpeedColour(0, 90, 160);
const QColor kShareColour(190, 80, 0);

// A round step for about `ticks` divisions of 0..top.
double niceStep(double top, int ticks) {
    // The floor of 1 keeps the logarithm defined when there is no figure. For top 61.6 and 5 ticks
    // raw is 12.32 and power 10; 1 x 10 is too small, so the step is 2 x 10 = 20.
    const double raw = std::max(top, 1.0) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power) {
            return m * power;
        }
    }
    return 10 * power;
}

// Leaves its pen and brush set on the painter, so a caller must choose its own again before it
// draws a line or an outline.
void drawMark(QPainter& p, const QPointF& at, bool square, const QColor& colour) {
    p.setPen(QPen(colour, 1.5));
    p.setBrush(colour);
    if (square) {
        p.drawRect(QRectF(at.x() - 3.5, at.y() - 3.5, 7, 7));
    } else {
        p.drawEllipse(at, 4, 4);
    }
}

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Trend"));
    setAccessibleDescription(
        QStringLiteral("The 85th percentile and the share over the limit by survey date"));
    setAutoFillBackground(false);
}

void TrendChart::setPoints(std::vector<TrendPoint> points, const QString& unit) {
    points_ = std::move(points);
    // Stable, so surveys of the same date keep the order they were given in.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const TrendPoint& a, const TrendPoint& b) { return a.date < b.date; });
    unit_ = unit;
    update();
}

void TrendChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The chart is drawn as on paper, black on white, whatever the desktop.
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();
    const QString speedTitle =
        unit_.isEmpty() ? QStringLiteral("85th percentile")
                        : QStringLiteral("85th percentile (%1)").arg(unit_);
    const QString shareTitle = QStringLiteral("Share over the limit (%)");

    // The legend along the top.
    {
        int x = 8;
        const int y = 6 + line / 2;
        for (int i = 0; i < 2; ++i) {
            const QColor colour = i == 0 ? kSpeedColour : kShareColour;
            p.setPen(QPen(colour, 2));
            p.drawLine(x, y, x + 24, y);
            drawMark(p, QPointF(x + 12, y), i == 1, colour);
            p.setPen(Qt::black);
            const QString text = i == 0 ? speedTitle : shareTitle;
            p.drawText(x + 30, 6 + fm.ascent(), text);
            x += 30 + fm.horizontalAdvance(text) + 20;
        }
    }

    // The margins are measured from the font: room for four digits at either side for the axis
    // numbers, the legend above, and two text lines below for the dates and the axis title.
    const QRectF plot(8 + fm.horizontalAdvance(QStringLiteral("0000")) + 8, 12 + 2 * line,
                      width() - 2 * (16 + fm.horizontalAdvance(QStringLiteral("0000"))),
                      height() - (12 + 2 * line) - 2 * line - 12);
    // In a very small window the background and legend are all that is painted.
    if (plot.width() < 40 || plot.height() < 40) {
        return;
    }
    p.setPen(Qt::black);
    // The legend's last mark left a filled brush, which would otherwise paint the whole plot area
    // in the share colour.
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    // Everything below may take the first and last point without asking, because an empty list
    // ends here.
    if (points_.empty()) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("No survey to show"));
        return;
    }

    double speedTop = 0;
    double shareTop = 0;
    for (const TrendPoint& point : points_) {
        // A missing figure counts as 0 and so never raises the scale.
        speedTop = std::max(speedTop, point.p85.value_or(0));
        shareTop = std::max(shareTop, point.overLimitPercent.value_or(0));
    }
    // A tenth of headroom keeps the highest point off the frame. With a highest speed of 56 the
    // target is 61.6, the step 20 and the axis top 4 x 20 = 80.
    const double speedStep = niceStep(speedTop * 1.1, 5);
    const double shareStep = niceStep(std::min(100.0, shareTop * 1.1), 5);
    speedTop = speedStep * std::ceil(std::max(speedTop * 1.1, 1.0) / speedStep);
    // A share cannot pass 100 percent, so neither does its axis: 95 gives 104.5, which rounds up
    // to 120 in steps of 20 and is cut to 100. The floor of 1 in both tops keeps yOf from dividing
    // by zero.
    shareTop = std::min(100.0, shareStep * std::ceil(std::max(shareTop * 1.1, 1.0) / shareStep));

    // The axes: speeds on the left, shares on the right.
    const auto yOf = [&plot](double value, double top) {
        return plot.bottom() - plot.height() * value / top;
    };
    p.setPen(QPen(QColor(200, 200, 200), 1));
    // Half a step of slack lets the top line be drawn even when repeated adding has drifted
    // slightly past it. The loop starts one step up because zero lies on the frame, and the shares
    // get no grid lines of their own.
    for (double v = speedStep; v < speedTop + speedStep / 2; v += speedStep) {
        p.drawLine(QPointF(plot.left(), yOf(v, speedTop)), QPointF(plot.right(), yOf(v, speedTop)));
    }
    // Each axis ticked where it is numbered, in its line's colour.
    for (double v = 0; v < speedTop + speedStep / 2; v += speedStep) {
        // Four significant digits hide the rounding noise of repeated adding, so
        // 0.6000000000000001 is written 0.6.
        const QString text = QString::number(v, 'g', 4);
        p.setPen(QPen(kSpeedColour, 1.5));
        p.drawLine(QPointF(plot.left() - 4, yOf(v, speedTop)),
                   QPointF(plot.left(), yOf(v, speedTop)));
        p.drawText(QRectF(0, yOf(v, speedTop) - line / 2.0, plot.left() - 6, line),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (double v = 0; v < shareTop + shareStep / 2; v += shareStep) {
        p.setPen(QPen(kShareColour, 1.5));
        p.drawLine(QPointF(plot.right(), yOf(v, shareTop)),
                   QPointF(plot.right() + 4, yOf(v, shareTop)));
        p.drawText(QRectF(plot.right() + 6, yOf(v, shareTop) - line / 2.0,
                          width() - plot.right() - 4, line),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(v, 'g', 4));
    }

    // The dates along the bottom, in proportion to the time between them.
    const qint64 span = points_.front().date.daysTo(points_.back().date);
    const auto xOf = [&](const QDate& date) {
        // One survey, or several on the same day, has no span to divide by and goes in the middle.
        if (span == 0) {
            return plot.center().x();
        }
        // The inset keeps the first and last marks clear of the axes. In a plot 448 wide 400
        // remain, so a survey 25 days into a span of 100 stands 24 + 100 = 124 from the left edge.
        const double inset = 24;
        return plot.left() + inset +
               (plot.width() - 2 * inset) * double(points_.front().date.daysTo(date)) / span;
    };
    p.setPen(Qt::black);
    // Far enough left that the first date is always written.
    double lastRight = -1e9;
    for (const TrendPoint& point : points_) {
        const QString text = point.date.toString(Qt::ISODate);
        const double w = fm.horizontalAdvance(text);
        const double x = xOf(point.date);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        // A date near the edge is shifted inwards to stay whole, while its tick remains at the
        // true position.
        const double left = std::clamp(x - w / 2, 0.0, width() - w);
        if (left > lastRight + 6) {  // a date too near the last is left unwritten
            p.drawText(QPointF(left, plot.bottom() + 4 + fm.ascent()), text);
            lastRight = left + w;
        }
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 4 + line, plot.width(), line), Qt::AlignCenter,
               QStringLiteral("Survey date (first day)"));

    // The two lines, each through the surveys that have its figure.
    for (int series = 0; series < 2; ++series) {
        const QColor colour = series == 0 ? kSpeedColour : kShareColour;
        QPainterPath path;
        std::vector<QPointF> marks;
        for (const TrendPoint& point : points_) {
            const std::optional<double>& value = series == 0 ? point.p85 : point.overLimitPercent;
            // A survey without this figure gets no mark, and the line runs straight from the
            // survey before it to the one after.
            if (!value) {
                continue;
            }
            const QPointF at(xOf(point.date), yOf(*value, series == 0 ? speedTop : shareTop));
            // No mark yet means this is the first point with a figure, where the path has to start
            // and not continue.
            if (marks.empty()) {
                path.moveTo(at);
            } else {
                path.lineTo(at);
            }
            marks.push_back(at);
        }
        p.setPen(QPen(colour, 2));
        // The marks of the first series leave a brush behind that would fill the area under the
        // second line.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // Drawn after the line so that they cover it; a series with a single figure has no line
        // and shows by its mark alone.
        for (const QPointF& at : marks) {
            drawMark(p, at, series == 1, colour);
        }
    }
}

}  // namespace vimbel
