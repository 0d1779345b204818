/*
 * Holds the chart model's small helpers: palette lookup, the test for labels and the conversion
 * from page units to pixels.
 */
#include "graphs/chart_model.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vimbel {

QColor paletteColour(int number) {
    static const std::array<QColor, 16> colours = {
        QColor(0, 0, 0),       QColor(0, 0, 128),   QColor(0, 128, 0),   QColor(0, 128, 128),
        QColor(128, 0, 0),     QColor(128, 0, 128), QColor(128, 128, 0), QColor(192, 192, 192),
        QColor(128, 128, 128), QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(0, 255, 255),
        QColor(255, 0, 0),     QColor(255, 0, 255), QColor(255, 255, 0), QColor(255, 255, 255)};
    if (number < 0 || number >= int(colours.size())) {
        return colours[0];
    }
    return colours[std::size_t(number)];
}

// One labelled point is enough; the painter then shows labels and no longer numbers the others.
bool ChartModel::hasLabels() const {
    return std::any_of(points.begin(), points.end(),
                       [](const ChartPoint& p) { return !p.label.isEmpty(); });
}

QSize pictureSizeForBox(QSize boxTwips, int dotsPerInch) {
    const auto dots = [dotsPerInch](int twips) {
        // A twip is 1/1440 inch: at 300 dots per inch 7200 twips give 1500 dots, and 100 twips
        // give 20.83, rounded up to 21.
        return int(std::ceil(double(twips) * dotsPerInch / 1440.0));
    };
    return {dots(boxTwips.width()), dots(boxTwips.height())};
}

}  // namespace vimbel
