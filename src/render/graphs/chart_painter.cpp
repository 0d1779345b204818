/*
 * Lays out and paints a bar chart, and passes its picture through the clipboard. geometry() works
 * out fonts, value axis, point texts, plot and bars from the area and the model; chartLayout
 * returns part of that result, while paintChart hands all of it to the paint helpers, which
 * measure nothing that would move the plot. Spacings are shares of one text height, so a chart
 * keeps its proportions at different sizes. A copied picture carries a mark, and it is only taken
 * back from the clipboard by a caller who gives the same mark.
 */
#include "graphs/chart_painter.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vimbel {

namespace {

// The share of a point's slot its bar fills; the rest is the gap between bars.
constexpr double kBarShare = 0.75;

// Turns a percentage into a factor, 150 into 1.5; zero or a negative size counts as normal size.
double relative(int size) {
    return size > 0 ? size / 100.0 : 1.0;
}

QFont chartFont(double pixels, bool bold) {
    QFont font(QStringLiteral("Arial"));
    // Qt takes only pixel sizes above zero, hence the lower bound of 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

struct ChartFonts {
    double unit;  // the normal text height; every spacing is a share of it
    QFont title;
    QFont axisTitle;
    QFont text;
};

// Text grows with the area, so the small window and the 300-dpi picture of a
// page box read alike.
ChartFonts chartFonts(const QRectF& area, const ChartModel& model) {
    // An area 680 high gives a unit of 20; below a height of 238 the unit stays at 7 so the text
    // remains legible.
    const double unit = std::max(7.0, area.height() / 34.0);
    return {unit, chartFont(unit * relative(model.titleTextSize), true),
            chartFont(unit * relative(model.axisTitleTextSize), true), chartFont(unit, false)};
}

struct ValueAxis {
    double top = 1;
    double step = 1;
    int decimals = 0;
};

// A top value and grid step of 1, 2 or 5 times a power of ten, about five
// grid lines high. Vehicle counts are whole, so their step is never below 1.
ValueAxis valueAxis(const ChartModel& model) {
    double highest = 0;
    bool whole = true;
    for (const ChartPoint& p : model.points) {
        highest = std::max(highest, p.value);
        whole = whole && p.value == std::floor(p.value);
    }
    // With no points, or none above zero, the default axis from 0 to 1 is used. So top and step
    // are always above zero, and the divisions by them elsewhere need no check.
    if (!(highest > 0)) {
        return {};
    }
    const double raw = highest / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    // A highest value of 37 gives raw 7.4 and so step 10, with the top at 40; 23 gives raw 4.6,
    // step 5 and top 25. Whole values up to 2 would get step 0.5, which the next test raises to 1.
    double step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
    if (whole && step < 1) {
        step = 1;
    }
    // The small subtraction keeps a quotient such as 3.0000000000000004 at three steps; without it
    // rounding noise would add an empty one on top.
    const double top = std::ceil(highest / step - 1e-9) * step;
    // Just enough decimals to write the step: one for 0.2, two for 0.05.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return {top, step, decimals};
}

int gridLines(const ValueAxis& axis) {
    // The top is a whole multiple of the step, but the quotient may fall just short of it;
    // rounding instead of truncating keeps the top line.
    return int(std::lround(axis.top / axis.step));
}

struct PointTexts {
    QFont font;
    std::vector<std::pair<std::size_t, QString>> shown;
    bool upright = false;  // turned a quarter when side by side they would overlap
    double depth = 0;      // room they take under the axis
};

// A graph without labels numbers its points (point s is speed s) every so
// many points; labelled bars keep their labels, turned upright when crowded.
PointTexts pointTexts(const ChartModel& model, double slot, const ChartFonts& fonts) {
    const QFontMetricsF metrics(fonts.text);
    const std::size_t count = model.points.size();
    PointTexts texts;
    texts.font = fonts.text;
    texts.depth = metrics.height();
    if (count == 0) {
        return texts;
    }
    if (!model.hasLabels()) {
        // The last number is taken as the widest, and the chosen interval must leave it 1.6 times
        // its width. With slots of 8 and a width of 20 that is 32, so the numbers stand 5 points
        // apart. If no interval is wide enough, 1000 remains.
        const double widest = metrics.horizontalAdvance(QString::number(count));
        std::size_t every = 1;
        for (const std::size_t step : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000}) {
            every = step;
            if (slot * double(step) >= widest * 1.6) {
                break;
            }
        }
        // Starting at every - 1 makes the numbers shown multiples of the interval: for 5, the
        // indexes 4, 9 and 14 read 5, 10 and 15.
        for (std::size_t i = every - 1; i < count; i += every) {
            texts.shown.emplace_back(i, QString::number(i + 1));
        }
        return texts;
    }
    double widest = 0;
    for (const ChartPoint& p : model.points) {
        widest = std::max(widest, metrics.horizontalAdvance(p.label));
    }
    std::size_t every = 1;
    if (widest + fonts.unit * 0.4 > slot) {
        // Upright and a little smaller, so a busy survey still gets a label
        // under every bar where it can.
        texts.font = chartFont(std::max(fonts.unit * 0.8, std::min(fonts.unit, 8.0)), false);
        const QFontMetricsF small(texts.font);
        texts.upright = true;
        // Turned text takes its length as depth, not its line height, so the depth is measured
        // anew in the smaller font.
        texts.depth = 0;
        for (const ChartPoint& p : model.points) {
            texts.depth = std::max(texts.depth, small.horizontalAdvance(p.label));
        }
        // Turned labels need a line height each across the axis: with a height of 18 and slots of
        // 9, 19.8 / 9 rounds up to every third bar.
        every = std::max<std::size_t>(1, std::size_t(std::ceil(small.height() * 1.1 / slot)));
    }
    for (std::size_t i = 0; i < count; i += every) {
        if (!model.points[i].label.isEmpty()) {
            texts.shown.emplace_back(i, model.points[i].label);
        }
    }
    return texts;
}

struct Geometry {
    QRectF area;
    ChartFonts fonts;
    ValueAxis axis;
    ChartLayout layout;
    PointTexts texts;
    double slot = 0;
    double pad = 0;
    double tick = 0;
    QRectF titleRect;
    QRectF verticalTitleRect;
    QRectF horizontalTitleRect;
};

// The order matters: the left and right edges give the slot width, the slot decides how the point
// texts are set, and their depth in turn decides the bottom edge. Only then can the bars be
// placed.
Geometry geometry(const QRectF& area, const ChartModel& model) {
    Geometry g{area, chartFonts(area, model), valueAxis(model), {}, {}, 0, 0, 0, {}, {}, {}};
    const QFontMetricsF text(g.fonts.text);
    const QFontMetricsF title(g.fonts.title);
    const QFontMetricsF axisTitle(g.fonts.axisTitle);
    g.pad = g.fonts.unit * 0.6;
    g.tick = g.fonts.unit * 0.4;

    double top = area.top() + g.pad;
    if (!model.title.isEmpty()) {
        g.titleRect = QRectF(area.left(), top, area.width(), title.height());
        top += title.height() + g.pad;
    }
    top += text.height() / 2;  // room for the top grid number

    double left = area.left() + g.pad;
    if (!model.verticalTitle.isEmpty()) {
        // The height is still 0 here; it is set further down, once the bottom edge is known.
        g.verticalTitleRect = QRectF(left, top, axisTitle.height(), 0);
        left += axisTitle.height() + g.pad;
    }
    double widestNumber = 0;
    for (int k = 0; k <= gridLines(g.axis); ++k) {
        // Measured with the same format as paintGrid writes, so the numbers fit the room reserved
        // for them.
        widestNumber = std::max(widestNumber, text.horizontalAdvance(QString::number(
                                                  k * g.axis.step, 'f', g.axis.decimals)));
    }
    left += widestNumber + g.pad * 0.5 + g.tick;
    // Room on the right for half of the last point's number or label.
    const double lastText =
        text.horizontalAdvance(model.points.empty() ? QString()
                               : model.hasLabels()  ? model.points.back().label
                                                    : QString::number(model.points.size()));
    // The plot stays at least 1 wide however small the area is, which keeps the slot above zero
    // for the divisions in pointTexts.
    const double right =
        std::max(left + 1, area.right() - std::max(g.pad * 1.5, lastText / 2 + g.pad * 0.5));

    const std::size_t count = model.points.size();
    g.slot = (right - left) / double(std::max<std::size_t>(1, count));
    g.texts = pointTexts(model, g.slot, g.fonts);

    double bottom = area.bottom() - g.pad;
    if (!model.horizontalTitle.isEmpty()) {
        bottom -= axisTitle.height();
        g.horizontalTitleRect = QRectF(left, bottom, right - left, axisTitle.height());
        bottom -= g.pad * 0.5;
    }
    // The tick and the 0.3 pad are the same distances paintPointTexts uses below the axis; change
    // them together, or texts run into the title.
    bottom -= g.texts.depth + g.tick + g.pad * 0.3;
    bottom = std::max(bottom, top + 1);

    g.layout.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    g.layout.axisTop = g.axis.top;
    g.layout.axisStep = g.axis.step;
    if (!model.verticalTitle.isEmpty()) {
        g.verticalTitleRect.setBottom(bottom);
    }
    const double width = g.slot * kBarShare;
    for (std::size_t i = 0; i < count; ++i) {
        // A negative value gets a bar of no height instead of being left out, so bars and points
        // keep the same indexes.
        const double value = std::max(0.0, model.points[i].value);
        const double height = value / g.axis.top * g.layout.plot.height();
        // The gap is split evenly on both sides: a slot of 20 holds a bar of 15 that starts 2.5
        // in.
        const double x = left + g.slot * double(i) + (g.slot - width) / 2;
        g.layout.bars.emplace_back(x, bottom - height, width, height);
    }
    return g;
}

// Draws text reading upwards. The box is given in turned coordinates around the anchor: its x axis
// runs up the page and its y axis to the right.
void drawTurnedText(QPainter& painter, QPointF anchor, const QRectF& box, int flags,
                    const QString& text) {
    painter.save();
    painter.translate(anchor);
    painter.rotate(-90);
    painter.drawText(box, flags, text);
    painter.restore();
}

void paintGrid(QPainter& painter, const Geometry& g) {
    const QRectF& plot = g.layout.plot;
    const QFontMetricsF metrics(g.fonts.text);
    painter.setFont(g.fonts.text);
    for (int k = 0; k <= gridLines(g.axis); ++k) {
        const double value = k * g.axis.step;
        const double y = plot.bottom() - value / g.axis.top * plot.height();
        // No grey line at zero, where paintChart draws the black axis.
        if (k > 0) {
            painter.setPen(QPen(QColor(215, 215, 215), std::max(1.0, g.fonts.unit / 12)));
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        painter.setPen(QPen(Qt::black, std::max(1.0, g.fonts.unit / 12)));
        painter.drawLine(QPointF(plot.left() - g.tick, y), QPointF(plot.left(), y));
        // The numbers end 0.3 pad left of the tick, within the 0.5 pad that geometry() reserves.
        const double right = plot.left() - g.tick - g.pad * 0.3;
        const QRectF box(g.area.left(), y - metrics.height() / 2, right - g.area.left(),
                         metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'f', g.axis.decimals));
    }
}

void paintBars(QPainter& painter, const Geometry& g, const ChartModel& model) {
    const double penWidth = std::max(1.0, g.fonts.unit / 14);
    // Thin bars would be all outline; they are drawn as plain colour.
    const bool outlined = g.slot * kBarShare >= 4 * penWidth;
    painter.save();
    // Without smoothing, the upright edges of narrow bars stay sharp; the restore below brings
    // smoothing back for what is painted next.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(outlined ? QPen(Qt::black, penWidth) : QPen(Qt::NoPen));
    for (std::size_t i = 0; i < g.layout.bars.size(); ++i) {
        const QRectF& bar = g.layout.bars[i];
        // Even a flat rectangle would leave a line on the axis when outlined.
        if (bar.height() <= 0) {
            continue;
        }
        painter.setBrush(paletteColour(model.points[i].colour));
        painter.drawRect(bar);
    }
    painter.restore();
}

void paintPointTexts(QPainter& painter, const Geometry& g) {
    const QRectF& plot = g.layout.plot;
    const QFontMetricsF metrics(g.texts.font);
    const double top = plot.bottom() + g.tick + g.pad * 0.3;
    painter.setFont(g.texts.font);
    painter.setPen(QPen(Qt::black, std::max(1.0, g.fonts.unit / 12)));
    for (const auto& [index, text] : g.texts.shown) {
        const double x = plot.left() + g.slot * (double(index) + 0.5);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + g.tick));
        if (g.texts.upright) {
            // The box reaches from -depth to 0, which is downwards on the page, and right
            // alignment puts the end of each label next to its tick.
            drawTurnedText(
                painter, QPointF(x, top),
                QRectF(-g.texts.depth, -metrics.height() / 2, g.texts.depth, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            const double width = metrics.horizontalAdvance(text) + g.fonts.unit;
            painter.drawText(QRectF(x - width / 2, top, width, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
}

void paintTitles(QPainter& painter, const Geometry& g, const ChartModel& model) {
    painter.setPen(Qt::black);
    if (!model.title.isEmpty()) {
        painter.setFont(g.fonts.title);
        // Only the main title is shortened with an ellipsis to fit its width; the axis titles are
        // drawn as they are.
        const QString shown = QFontMetricsF(g.fonts.title)
                                  .elidedText(model.title, Qt::ElideRight, g.titleRect.width());
        painter.drawText(g.titleRect, Qt::AlignCenter, shown);
    }
    painter.setFont(g.fonts.axisTitle);
    if (!model.horizontalTitle.isEmpty()) {
        painter.drawText(g.horizontalTitleRect, Qt::AlignCenter, model.horizontalTitle);
    }
    if (!model.verticalTitle.isEmpty()) {
        const QRectF& r = g.verticalTitleRect;
        // Width and height are swapped because the box is turned about the centre of the title's
        // rectangle.
        drawTurnedText(painter, r.center(),
                       QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()),
                       Qt::AlignCenter, model.verticalTitle);
    }
}

}  // namespace

// Uses the same geometry as paintChart, so for an equal area and model the bars returned lie where
// they are painted.
ChartLayout chartLayout(const QRectF& area, const ChartModel& model) {
    return geometry(area, model).layout;
}

// Later steps paint over earlier ones: the background first, then the grid, the bars over the grid
// lines, and the axes over the feet of the bars. The painter's own state is restored at the end.
void paintChart(QPainter& painter, const QRectF& area, const ChartModel& model) {
    const Geometry g = geometry(area, model);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(area, Qt::white);
    paintGrid(painter, g);
    paintBars(painter, g, model);

    const QRectF& plot = g.layout.plot;
    painter.setPen(QPen(Qt::black, std::max(1.0, g.fonts.unit / 10)));
    painter.drawLine(plot.topLeft(), plot.bottomLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    paintPointTexts(painter, g);
    paintTitles(painter, g, model);
    painter.restore();
}

QImage renderChartImage(const ChartModel& model, QSize size, int dotsPerInch) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // An inch is 0.0254 metres, so 300 dots per inch become 11811 per metre.
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&image);
    paintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), model);
    return image;
}

void copyChartPicture(const ChartModel& model, QSize size, const QByteArray& mark) {
    auto* data = new QMimeData;
    data->setImageData(renderChartImage(model, size));
    // The picture and the mark travel in one data object, so replacing the clipboard's content
    // removes both together.
    data->setData(QString::fromLatin1(kChartMarkFormat), mark);
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

QImage markedClipboardPicture(const QByteArray& mark) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    const QString format = QString::fromLatin1(kChartMarkFormat);
    // The null test must come first. An empty mark matches nothing, not even a picture stored with
    // an empty mark.
    if (data == nullptr || mark.isEmpty() || !data->hasFormat(format) ||
        data->data(format) != mark || !data->hasImage()) {
        return {};
    }
    return qvariant_cast<QImage>(data->imageData());
}

}  // namespace vimbel
