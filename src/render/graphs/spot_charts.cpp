/*
 * Turns spot speed studies into plain chart values, then paints those values. The builders copy
 * what a chart needs out of a study or comparison, so the painters never touch the study itself.
 * Each painter first fixes its axes from the data, then has frameOf measure the axis numbers and
 * place the plot, and only then draws, since xOf and yOf need both the axis and the finished
 * frame. Drawing order is layering: background, grid and edges come first, data next, the legend
 * or key last. Sizes derive from one text unit tied to the area's height, so a window and a
 * high-resolution picture keep the same proportions.
 */
#include "graphs/spot_charts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vimbel {

namespace {

const QColor kLimitColour(200, 0, 0);
const QColor kMarkColour(0, 90, 170);
const QColor kGridColour(215, 215, 215);

// Curves told apart in colour and, for a black-and-white printer, in dash.
struct CurvePen {
    QColor colour;
    Qt::PenStyle style;
};
constexpr int kCurvePenCount = 5;
// The index wraps round, so a sixth curve gets the first pen again. Curve and legend entry must
// pass the same index to match.
CurvePen curvePen(std::size_t index) {
    static const CurvePen pens[kCurvePenCount] = {
        {QColor(0, 0, 0), Qt::SolidLine},          {QColor(0, 110, 200), Qt::DashLine},
        {QColor(0, 150, 60), Qt::DotLine},         {QColor(220, 120, 0), Qt::DashDotLine},
        {QColor(140, 0, 160), Qt::DashDotDotLine},
    };
    return pens[index % kCurvePenCount];
}

// Rounds to whole pixels and keeps at least 1, because QFont accepts only pixel sizes above zero.
QFont chartFont(double pixels, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

// A grid step of 1, 2 or 5 times a power of ten giving about `lines` lines.
double niceStep(double span, int lines) {
    // Written as a negated test so that NaN ends here too, along with zero and negative spans,
    // before the logarithm below.
    if (!(span > 0)) {
        return 1;
    }
    const double raw = span / lines;
    // For a span of 44 and 10 lines, raw is 4.4, magnitude 1 and norm 4.4, which rounds up to a
    // step of 5. Rounding is always upwards, so the step is never finer than asked for.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    return (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
}

struct Axis {
    double low = 0;
    double high = 1;
    double step = 1;

    // Used as a divisor by xOf and yOf, so an empty or reversed range counts as 1.
    double span() const { return high > low ? high - low : 1; }
};

// Widens the range outwards to whole steps. From 19 to 63 with 10 lines the step is 5 and the axis
// runs from 15 to 65. With `whole` set the step never drops below 1, which keeps fractions off
// axes that count vehicles or speeds.
Axis axisOver(double low, double high, int lines, bool whole) {
    double step = niceStep(high - low, lines);
    if (whole) {
        step = std::max(1.0, step);
    }
    Axis axis;
    axis.step = step;
    // The small tolerance keeps a bound that already lies on a grid line from being pushed a full
    // step outwards by rounding error. The maximum below guarantees at least one step even when
    // both bounds fall on the same line.
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::max(axis.low + step, std::ceil(high / step - 1e-9) * step);
    return axis;
}

// Whole values print without decimals, others with one: 20 gives "20", 2.5 gives "2.5".
QString axisNumber(double value) {
    return QString::number(value, 'f', value == std::floor(value) ? 0 : 1);
}

// The frame every study chart shares: a title, a plot with a left axis, an
// optional right axis and a bottom axis, and text sized with the area.
struct Frame {
    QRectF area;
    double unit = 7;
    QFont title;
    QFont text;
    QRectF plot;
    QRectF titleBox;

    // A larger share means a thinner line. The floor of one pixel keeps lines visible in small
    // areas, where 7 / 12 would be about 0.6.
    double lineWidth(double share = 12) const { return std::max(1.0, unit / share); }
};

// Works inwards from the area's edges, reserving room for the title, the widest numbers and, with
// axisTitles, one text line per axis title. The drawing helpers compute their positions from the
// same pad of 0.6 units, so a change to these margins must be carried over to them.
Frame frameOf(const QRectF& area, const QStringList& leftNumbers, const QStringList& rightNumbers,
              bool axisTitles) {
    Frame f;
    f.area = area;
    // An area 520 high gives text of 20 pixels; below 182 the text stays at 7 and the plot shrinks
    // instead.
    f.unit = std::max(7.0, area.height() / 26.0);
    f.title = chartFont(f.unit * 1.15, true);
    f.text = chartFont(f.unit);
    const QFontMetricsF text(f.text);
    const QFontMetricsF titleMetrics(f.title);
    const double pad = f.unit * 0.6;
    double widestLeft = 0;
    for (const QString& number : leftNumbers) {
        widestLeft = std::max(widestLeft, text.horizontalAdvance(number));
    }
    double widestRight = 0;
    for (const QString& number : rightNumbers) {
        widestRight = std::max(widestRight, text.horizontalAdvance(number));
    }
    const double top = area.top() + pad;
    f.titleBox = QRectF(area.left(), top, area.width(), titleMetrics.height());
    // The extra half line leaves room for the topmost axis number, which is centred on the plot's
    // upper edge.
    const double plotTop = f.titleBox.bottom() + pad + text.height() / 2;
    const double titleRoom = axisTitles ? text.height() + pad : 0;
    const double left = area.left() + pad + titleRoom + widestLeft + pad;
    const double right =
        area.right() - pad - (rightNumbers.isEmpty() ? pad : widestRight + pad + titleRoom);
    const double bottom = area.bottom() - pad - text.height() - pad * 0.5 - titleRoom;
    // In an area too small for its margins the plot still keeps one pixel each way, so it never
    // turns inside out.
    f.plot = QRectF(QPointF(left, plotTop),
                    QPointF(std::max(left + 1, right), std::max(plotTop + 1, bottom)));
    return f;
}

// A title wider than its box is cut with an ellipsis at the end.
void drawTitle(QPainter& painter, const Frame& f, const QString& title) {
    painter.setPen(Qt::black);
    painter.setFont(f.title);
    painter.drawText(f.titleBox, Qt::AlignCenter,
                     QFontMetricsF(f.title).elidedText(title, Qt::ElideRight, f.titleBox.width()));
}

// Draws with the pen and font the caller has set. The origin moves to the centre before the turn,
// so a box symmetrical about zero keeps the text centred there, reading upwards. The restore
// undoes the turn for later drawing.
void drawTurned(QPainter& painter, QPointF centre, const QString& text, double height) {
    painter.save();
    painter.translate(centre);
    painter.rotate(-90);
    painter.drawText(QRectF(-2000, -height / 2, 4000, height), Qt::AlignCenter, text);
    painter.restore();
}

// Painter coordinates grow downwards, hence the subtraction from the bottom: on a 0 to 100 axis in
// a plot 400 high, 85 lies 340 above the lower edge. Values off the axis are not clamped and land
// outside the plot.
double yOf(const Frame& f, const Axis& axis, double value) {
    return f.plot.bottom() - (value - axis.low) / axis.span() * f.plot.height();
}

double xOf(const Frame& f, const Axis& axis, double value) {
    return f.plot.left() + (value - axis.low) / axis.span() * f.plot.width();
}

// The horizontal grid and the numbers of a value axis on the left or right.
void drawValueAxis(QPainter& painter, const Frame& f, const Axis& axis, bool right,
                   const QString& title) {
    const QFontMetricsF text(f.text);
    painter.setFont(f.text);
    const double pad = f.unit * 0.6;
    // The tolerance keeps the last number when repeated adding of the step overshoots the top by a
    // rounding error.
    for (double v = axis.low; v <= axis.high + 1e-9; v += axis.step) {
        const double y = yOf(f, axis, v);
        // Only the left axis draws the grid, so two axes with different steps don't lay two grids
        // over each other. The lowest line is left to drawPlotEdges.
        if (!right && v > axis.low) {
            painter.setPen(QPen(kGridColour, f.lineWidth()));
            painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        }
        painter.setPen(Qt::black);
        const QString number = axisNumber(v);
        const double width = text.horizontalAdvance(number);
        const double x = right ? f.plot.right() + pad * 0.5 : f.plot.left() - pad * 0.5 - width;
        painter.drawText(QRectF(x, y - text.height() / 2, width + 1, text.height()),
                         Qt::AlignVCenter | (right ? Qt::AlignLeft : Qt::AlignRight), number);
    }
    if (!title.isEmpty()) {
        const double x = right ? f.area.right() - pad - text.height() / 2
                               : f.area.left() + pad + text.height() / 2;
        drawTurned(painter, QPointF(x, f.plot.center().y()), title, text.height());
    }
}

// Called after the grid, so the black edges cover the ends of the grey lines.
void drawPlotEdges(QPainter& painter, const Frame& f, bool rightEdge) {
    painter.setPen(QPen(Qt::black, f.lineWidth(10)));
    painter.drawLine(f.plot.topLeft(), f.plot.bottomLeft());
    painter.drawLine(f.plot.bottomLeft(), f.plot.bottomRight());
    if (rightEdge) {
        painter.drawLine(f.plot.topRight(), f.plot.bottomRight());
    }
}

// Fills the strip at the foot of the area that frameOf keeps free when axisTitles is set.
void drawBottomTitle(QPainter& painter, const Frame& f, const QString& title) {
    const QFontMetricsF text(f.text);
    painter.setPen(Qt::black);
    painter.setFont(f.text);
    const double pad = f.unit * 0.6;
    painter.drawText(
        QRectF(f.plot.left(), f.area.bottom() - pad - text.height(), f.plot.width(), text.height()),
        Qt::AlignCenter, title);
}

// A vertical line over the plot with its caption at the top, inside.
void drawMarkLine(QPainter& painter, const Frame& f, double x, const QColor& colour,
                  Qt::PenStyle style, const QString& caption, double captionRow) {
    // A mark off the axis is skipped with its caption; half a pixel of slack keeps one that sits
    // right on an edge.
    if (x < f.plot.left() - 0.5 || x > f.plot.right() + 0.5) {
        return;
    }
    painter.setPen(QPen(colour, f.lineWidth(7), style));
    painter.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
    const QFontMetricsF text(f.text);
    const double width = text.horizontalAdvance(caption);
    // The caption stands right of the line and moves to its left when it would run past the plot's
    // right edge.
    const double left =
        x + width + f.unit * 0.3 > f.plot.right() ? x - width - f.unit * 0.3 : x + f.unit * 0.3;
    const QRectF box(left, f.plot.top() + captionRow * text.height(), width, text.height());
    // White behind the caption keeps the grid and earlier marks from running through the text.
    painter.fillRect(box.adjusted(-1, 0, 1, 0), Qt::white);
    painter.setPen(colour);
    painter.setFont(f.text);
    painter.drawText(box, Qt::AlignCenter, caption);
}

}  // namespace

// Each share is plotted at its bin's high end, because only there have all the bin's vehicles been
// counted. Bins 20-24 at 10 % and 25-29 at 45 % give the points (19, 0), (24, 10) and (29, 45).
// Without bins the curve has a name and no points, and the painter skips it.
SpeedCurve speedCurveOf(const QString& name, const SpeedFigures& figures) {
    SpeedCurve curve{name, {}};
    if (figures.bins.empty()) {
        return curve;
    }
    curve.points.emplace_back(double(figures.bins.front().low - 1), 0.0);
    for (const SpeedBin& bin : figures.bins) {
        curve.points.emplace_back(double(bin.high), bin.cumulativePercent);
    }
    return curve;
}

CumulativeChart cumulativeChartOf(const SpotSpeedStudy& study) {
    CumulativeChart chart;
    chart.title = QStringLiteral("Cumulative Speed Distribution");
    chart.unit = study.unit;
    chart.postedLimit = study.postedLimit;
    // Without figures for all vehicles the chart keeps its title, unit and limit but gets no curve
    // or marks.
    if (study.all) {
        chart.curves.push_back(speedCurveOf(study.batchNumber, *study.all));
        chart.marks = {{QStringLiteral("P15"), study.all->p15},
                       {QStringLiteral("P50"), study.all->p50},
                       {QStringLiteral("P85"), study.all->p85}};
    }
    return chart;
}

CumulativeChart cumulativeChartOf(const SpotComparison& comparison) {
    CumulativeChart chart;
    chart.title = QStringLiteral("Cumulative Speed Distribution, Before and After");
    // Must come before front(), which is undefined on an empty vector.
    if (comparison.studies.empty()) {
        return chart;
    }
    const SpotSpeedStudy& first = comparison.studies.front();
    chart.unit = first.unit;
    // The line of the one limit the comparison counts against.
    chart.postedLimit = comparison.limit;
    // Studies without figures are left out, so a curve's place, and with it its pen, counts only
    // the studies that have some.
    for (const SpotSpeedStudy& study : comparison.studies) {
        if (study.all) {
            chart.curves.push_back(speedCurveOf(study.batchNumber, *study.all));
        }
    }
    if (first.all) {
        chart.marks = {{QStringLiteral("P85 ") + first.batchNumber, first.all->p85}};
    }
    return chart;
}

ChartModel speedHistogramOf(const SpotSpeedStudy& study) {
    ChartModel model;
    model.title = QStringLiteral("Speed Distribution (%1 %2 bins)")
                      .arg(QString::number(study.binWidth), study.unit);
    model.verticalTitle = QStringLiteral("Vehicles");
    model.horizontalTitle = QStringLiteral("Speed (%1)").arg(study.unit);
    model.titleTextSize = 150;
    model.axisTitleTextSize = 130;
    if (!study.all) {
        return model;
    }
    for (const SpeedBin& bin : study.all->bins) {
        // A bin one speed wide is labelled "25" rather than "25-25".
        const QString label = bin.low == bin.high
                                  ? QString::number(bin.low)
                                  : QStringLiteral("%1-%2").arg(bin.low).arg(bin.high);
        // The bin's low end decides the colour: with a limit of 30, a bin 30-34 stays cyan because
        // it can hold vehicles at exactly 30, while 31-35 turns red.
        model.points.push_back(
            {double(bin.count),
             bin.low > study.postedLimit ? palette::LightRed : palette::LightCyan, label});
    }
    return model;
}

HourProfile hourProfileOf(const SpotSpeedStudy& study) {
    HourProfile profile;
    profile.title = QStringLiteral("Volume and 85th Percentile by Hour of Day");
    profile.unit = study.unit;
    profile.postedLimit = study.postedLimit;
    for (std::size_t h = 0; h < 24; ++h) {
        profile.volumes[h] = study.hours[h].volume;
        // An hour without a percentile is passed on as an empty optional, not as zero; the painter
        // relies on this to break the line.
        profile.p85[h] = study.hours[h].p85;
    }
    return profile;
}

void paintCumulativeChart(QPainter& painter, const QRectF& area, const CumulativeChart& chart) {
    // Starting from the limit brings it into the range and gives a chart without curves a usable
    // axis.
    double low = double(chart.postedLimit);
    double high = double(chart.postedLimit);
    for (const SpeedCurve& curve : chart.curves) {
        for (const QPointF& p : curve.points) {
            low = std::min(low, p.x());
            high = std::max(high, p.x());
        }
    }
    // The added 1 keeps the span above zero even when the limit is the only value. The axis never
    // starts below zero.
    const Axis speeds = axisOver(std::max(0.0, low), high + 1, 10, true);
    const Axis shares{0, 100, 20};
    // The numbers are collected before the frame because their width sets the left margin; they
    // must match those the shares axis draws.
    QStringList leftNumbers;
    for (int v = 0; v <= 100; v += 20) {
        leftNumbers << QString::number(v);
    }
    const Frame f = frameOf(area, leftNumbers, {}, true);

    // Paired with the restore at the end, so the caller gets its pen, brush, font and hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    drawTitle(painter, f, chart.title);
    drawValueAxis(painter, f, shares, false, QStringLiteral("Vehicles at or under (%)"));
    const QFontMetricsF text(f.text);
    painter.setFont(f.text);
    for (double v = speeds.low; v <= speeds.high + 1e-9; v += speeds.step) {
        const double x = xOf(f, speeds, v);
        painter.setPen(QPen(kGridColour, f.lineWidth()));
        if (v > speeds.low) {
            painter.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
        }
        painter.setPen(Qt::black);
        const QString number = axisNumber(v);
        const double width = text.horizontalAdvance(number) + f.unit;
        painter.drawText(
            QRectF(x - width / 2, f.plot.bottom() + f.unit * 0.3, width, text.height()),
            Qt::AlignCenter, number);
    }
    drawBottomTitle(painter, f, QStringLiteral("Speed (%1)").arg(chart.unit));
    drawPlotEdges(painter, f, false);

    // The limit first, the percentiles over it, the curves over both.
    drawMarkLine(painter, f, xOf(f, speeds, double(chart.postedLimit)), kLimitColour, Qt::SolidLine,
                 QStringLiteral("Limit %1").arg(chart.postedLimit), 0);
    // Rows count in text heights. The limit's caption takes row 0 and the marks follow at 1.2, 2.4
    // and so on, so captions of percentiles close together don't cover each other.
    double row = 1.2;
    for (const CurveMark& mark : chart.marks) {
        // Both texts go in through one arg call, so a percent sign inside the name is not taken
        // for a placeholder.
        drawMarkLine(painter, f, xOf(f, speeds, mark.speed), kMarkColour, Qt::DashLine,
                     QStringLiteral("%1 %2").arg(mark.name, QString::number(mark.speed, 'f', 1)),
                     row);
        row += 1.2;
    }
    for (std::size_t i = 0; i < chart.curves.size(); ++i) {
        const SpeedCurve& curve = chart.curves[i];
        if (curve.points.empty()) {
            continue;
        }
        const CurvePen pen = curvePen(i);
        QPainterPath path(QPointF(xOf(f, speeds, curve.points.front().x()),
                                  yOf(f, shares, curve.points.front().y())));
        for (const QPointF& p : curve.points) {
            path.lineTo(xOf(f, speeds, p.x()), yOf(f, shares, p.y()));
        }
        // drawPath also fills with the current brush; without this the area under the curve could
        // be painted over.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(pen.colour, f.lineWidth(6), pen.style));
        painter.drawPath(path);
    }
    // The legend, lower right, when several surveys share the chart.
    if (chart.curves.size() > 1) {
        const double lineLength = f.unit * 2.5;
        double widest = 0;
        for (const SpeedCurve& curve : chart.curves) {
            widest = std::max(widest, text.horizontalAdvance(curve.name));
        }
        // Half a unit before the line sample, between sample and name, and after the longest name
        // makes up the 1.5 units.
        const double width = lineLength + widest + f.unit * 1.5;
        const double height = text.height() * double(chart.curves.size()) + f.unit * 0.6;
        const QRectF box(f.plot.right() - width - f.unit * 0.5,
                         f.plot.bottom() - height - f.unit * 0.5, width, height);
        painter.setPen(QPen(Qt::black, f.lineWidth()));
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        for (std::size_t i = 0; i < chart.curves.size(); ++i) {
            const double y = box.top() + f.unit * 0.3 + text.height() * (double(i) + 0.5);
            const CurvePen pen = curvePen(i);
            painter.setPen(QPen(pen.colour, f.lineWidth(6), pen.style));
            painter.drawLine(QPointF(box.left() + f.unit * 0.5, y),
                             QPointF(box.left() + f.unit * 0.5 + lineLength, y));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(box.left() + f.unit + lineLength, y - text.height() / 2,
                                    widest + f.unit, text.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, chart.curves[i].name);
        }
    }
    painter.restore();
}

void paintHourProfile(QPainter& painter, const QRectF& area, const HourProfile& profile) {
    // The array always has 24 entries, so there is a largest one to dereference.
    const qint64 busiest = *std::max_element(profile.volumes.begin(), profile.volumes.end());
    double fastest = double(profile.postedLimit);
    for (const std::optional<double>& p : profile.p85) {
        fastest = std::max(fastest, p.value_or(0.0));
    }
    // With no vehicles at all the axis still runs from 0 to 1.
    const Axis volumes = axisOver(0, std::max<double>(1, double(busiest)), 5, true);
    // A tenth plus one of headroom keeps the line below the top: with 58 as the fastest, 64.8
    // gives a step of 20 and an axis up to 80.
    const Axis speeds = axisOver(0, fastest * 1.1 + 1, 5, true);
    QStringList leftNumbers;
    // Steps exactly as drawValueAxis does, so the widths measured here are those of the numbers
    // drawn later.
    for (double v = volumes.low; v <= volumes.high + 1e-9; v += volumes.step) {
        leftNumbers << axisNumber(v);
    }
    QStringList rightNumbers;
    for (double v = speeds.low; v <= speeds.high + 1e-9; v += speeds.step) {
        rightNumbers << axisNumber(v);
    }
    const Frame f = frameOf(area, leftNumbers, rightNumbers, true);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    drawTitle(painter, f, profile.title);
    drawValueAxis(painter, f, volumes, false, QStringLiteral("Vehicles"));
    drawValueAxis(painter, f, speeds, true, QStringLiteral("Speed (%1)").arg(profile.unit));

    const double slot = f.plot.width() / 24;
    const QFontMetricsF text(f.text);
    painter.setFont(f.text);
    for (int h = 0; h < 24; ++h) {
        const double x = f.plot.left() + slot * h;
        const double top = yOf(f, volumes, double(profile.volumes[std::size_t(h)]));
        painter.setPen(QPen(Qt::black, f.lineWidth(14)));
        painter.setBrush(QColor(170, 200, 230));
        // An hour without vehicles gets no bar; a bar of zero height would still leave its outline
        // on the axis.
        if (profile.volumes[std::size_t(h)] > 0) {
            painter.drawRect(
                QRectF(QPointF(x + slot * 0.12, top), QPointF(x + slot * 0.88, f.plot.bottom())));
        }
        // Even hours are always numbered, odd ones only when a slot is wider than 1.6 times a
        // two-digit number, so labels don't run together.
        if (h % 2 == 0 || slot > text.horizontalAdvance(QStringLiteral("00")) * 1.6) {
            painter.setPen(Qt::black);
            painter.drawText(QRectF(x, f.plot.bottom() + f.unit * 0.3, slot, text.height()),
                             Qt::AlignCenter, QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
        }
    }
    drawBottomTitle(painter, f, QStringLiteral("Hour of day"));
    drawPlotEdges(painter, f, true);

    // The limit and the percentiles are read on the right-hand speed axis, the bars on the left
    // one; passing the wrong axis would shift them without any error.
    const double limitY = yOf(f, speeds, double(profile.postedLimit));
    painter.setPen(QPen(kLimitColour, f.lineWidth(7)));
    painter.drawLine(QPointF(f.plot.left(), limitY), QPointF(f.plot.right(), limitY));
    // The 85th percentile line joins neighbouring hours with vehicles; an
    // hour without any breaks it, and a lone hour shows as a dot.
    painter.setPen(QPen(kMarkColour, f.lineWidth(6)));
    // Fills the dots drawn at each hour; the bars left their own brush behind.
    painter.setBrush(kMarkColour);
    std::optional<QPointF> previous;
    for (int h = 0; h < 24; ++h) {
        const std::optional<double>& p85 = profile.p85[std::size_t(h)];
        if (!p85) {
            previous.reset();
            continue;
        }
        // The extra half puts the point over the middle of its hour's bar.
        const QPointF point(f.plot.left() + slot * (h + 0.5), yOf(f, speeds, *p85));
        if (previous) {
            painter.drawLine(*previous, point);
        }
        painter.drawEllipse(point, f.unit * 0.18, f.unit * 0.18);
        previous = point;
    }
    // The key, upper left inside the plot.
    const QString limitKey = QStringLiteral("Limit %1").arg(profile.postedLimit);
    const QString p85Key = QStringLiteral("85th percentile");
    const double keyLine = f.unit * 2;
    const double keyWidth =
        keyLine + f.unit +
        std::max(text.horizontalAdvance(limitKey), text.horizontalAdvance(p85Key)) + f.unit;
    // Drawn last on a white ground, so it hides bars and lines that reach into this corner.
    const QRectF key(f.plot.left() + f.unit * 0.5, f.plot.top() + f.unit * 0.3, keyWidth,
                     text.height() * 2 + f.unit * 0.4);
    painter.setPen(QPen(Qt::black, f.lineWidth()));
    painter.setBrush(Qt::white);
    painter.drawRect(key);
    const std::pair<QColor, QString> keys[] = {{kMarkColour, p85Key}, {kLimitColour, limitKey}};
    for (int i = 0; i < 2; ++i) {
        const double y = key.top() + f.unit * 0.2 + text.height() * (i + 0.5);
        painter.setPen(QPen(keys[i].first, f.lineWidth(6)));
        painter.drawLine(QPointF(key.left() + f.unit * 0.4, y),
                         QPointF(key.left() + f.unit * 0.4 + keyLine, y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(key.left() + f.unit * 0.8 + keyLine, y - text.height() / 2,
                                keyWidth, text.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, keys[i].second);
    }
    painter.restore();
}

QImage renderPicture(QSize size, const std::function<void(QPainter&, const QRectF&)>& paint,
                     int dotsPerInch) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before the callback paints.
    image.fill(Qt::white);
    // QImage stores its resolution in whole dots per metre: 300 / 0.0254 rounds to 11811.
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

}  // namespace vimbel
