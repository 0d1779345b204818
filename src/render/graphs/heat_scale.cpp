/*
 * Computes the fill of a heat map cell by blending between fixed colour stops, then picks black or
 * white text by comparing contrast ratios.
 */
#include "graphs/heat_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vimbel {

namespace {

// Undoes the sRGB encoding of a channel from 0 to 1, since luminance must be summed from linear
// light.
double channelLuminance(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channelLuminance(c.redF()) + 0.7152 * channelLuminance(c.greenF()) +
           0.0722 * channelLuminance(c.blueF());
}

// The scale's stops, evenly spaced from nothing to the most.
constexpr std::array<QRgb, 5> kStops = {0xffffff, 0xfee8a0, 0xfc9d4a, 0xdc3b26, 0x8c0d1e};

// The contrast ratio of two colours (1 to 21) from their relative luminance.
double contrastOf(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

HeatShade heatShade(double share) {
    // A share that is not finite, such as 0 divided by 0, counts as nothing.
    const double s = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    const double at = s * double(kStops.size() - 1);
    // A share of 0.6 gives 2.4: stop 2 blended 0.4 of the way to stop 3. The limit keeps low + 1
    // inside the array, so a share of 1 becomes stop 3 blended fully into stop 4.
    const size_t low = std::min(size_t(at), kStops.size() - 2);
    const double t = at - double(low);
    const QColor a = QColor::fromRgb(kStops[low]);
    const QColor b = QColor::fromRgb(kStops[low + 1]);
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    HeatShade shade;
    shade.fill = QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
    shade.text = contrastOf(shade.fill, Qt::black) >= contrastOf(shade.fill, Qt::white)
                     ? QColor(Qt::black)
                     : QColor(Qt::white);
    return shade;
}

}  // namespace vimbel
