// What a survey graph shows: one bar per point with its value, palette colour
// and label, plus the titles. The graph procedures fill it; the painter draws it.
#pragma once

#include "base/printer_mode.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <vector>

namespace vimbel {

// Graph colours are numbers of the standard 16-colour palette: 0 black,
// 7 light grey, 10 light green, 11 light cyan, 12 light red and so on.
// A number outside 0 to 15 gives black.
QColor paletteColour(int number);

namespace palette {
inline constexpr int Black = 0;
inline constexpr int LightGrey = 7;
inline constexpr int LightGreen = 10;
inline constexpr int LightCyan = 11;
inline constexpr int LightRed = 12;
inline constexpr int White = 15;
}  // namespace palette

struct ChartPoint {
    double value = 0;
    int colour = palette::Black;
    QString label;  // empty: the painter numbers the point instead

    bool operator==(const ChartPoint&) const = default;
};

struct ChartModel {
    std::vector<ChartPoint> points;
    QString title;
    QString verticalTitle;    // the value axis
    QString horizontalTitle;  // the speed axis
    // Text sizes relative to the chart's normal text, in percent.
    int titleTextSize = 100;
    int axisTitleTextSize = 100;

    bool hasLabels() const;
    bool operator==(const ChartModel&) const = default;
};

// Pixel size of a picture that fills a page box given in twips at the given
// resolution, rounded up so the box never gets fewer dots than asked for.
QSize pictureSizeForBox(QSize boxTwips, int dotsPerInch = 300);

}  // namespace vimbel
