#include "window_base/panel_colours.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vimbel {

namespace {

double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto part = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(part(from.red(), to.red()), part(from.green(), to.green()),
                  part(from.blue(), to.blue()));
}

// A disabled text: half way to its background, plainly paler yet still seen.
QColor disabledText(const QColor& text, const QColor& background) {
    return mixed(text, background, 0.45);
}

// Sets a background role and its text role in every state.
void setPair(QPalette& palette, QPalette::ColorRole backgroundRole, const QColor& background,
             QPalette::ColorRole textRole, const QColor& text) {
    palette.setColor(backgroundRole, background);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, textRole, text);
    }
    palette.setColor(QPalette::Disabled, textRole, disabledText(text, background));
}

}  // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleOn(const QColor& background, const QColor& wanted) {
    if (contrastRatio(wanted, background) >= kLeastTextContrast) {
        return wanted;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor towards =
        contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
    constexpr int kSteps = 50;
    for (int step = 1; step < kSteps; ++step) {
        const QColor candidate = mixed(wanted, towards, double(step) / kSteps);
        if (contrastRatio(candidate, background) >= kLeastTextContrast) {
            return candidate;
        }
    }
    return towards;
}

void setPanelColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    setPair(palette, QPalette::Window, background, QPalette::WindowText,
            legibleOn(background, text));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setBannerColours(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    setPair(palette, QPalette::Window, legibleOn(text, background), QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, const QColor& text, const QColor& background) {
    QPalette palette = widget->palette();
    const QColor legible = legibleOn(background, text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, legible);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText(legible, background));
    widget->setPalette(palette);
}

void setInputColours(QWidget* widget, const QColor& base, InputFace face) {
    QPalette palette = widget->palette();
    const QColor legible = legibleOn(base, QColor(Qt::black));
    setPair(palette, QPalette::Base, base, QPalette::Text, legible);
    if (face == InputFace::Colour) {
        setPair(palette, QPalette::Button, base, QPalette::ButtonText, legible);
    }
    palette.setColor(QPalette::PlaceholderText, disabledText(legible, base));
    widget->setPalette(palette);
}

}  // namespace vimbel
