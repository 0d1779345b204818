// The program's own colours on its own surfaces. Where a window, panel or
// input is given a background of the program's choosing, the text on it is
// given by the program too: the desktop's palette (a dark one, say) would
// otherwise put its light text on the beige panels. Every text so set keeps
// at least the least contrast below against its background.
#pragma once

#include <QColor>

class QWidget;

namespace vimbel {

// The least contrast a text keeps against its background.
inline constexpr double kLeastTextContrast = 4.5;

// Relative luminance as the web's accessibility guidelines define it: 0 for
// black, 1 for white.
double relativeLuminance(const QColor& colour);
// The contrast of two colours, 1 (the same) to 21 (black and white).
double contrastRatio(const QColor& a, const QColor& b);

// A colour of the wanted kind that reads on the background: the wanted one
// itself where it has the least contrast, else the same taken towards black
// (or white, on a dark background) just far enough.
QColor legibleOn(const QColor& background, const QColor& wanted);

// A panel, window or label filled with the program's colour (autoFill), its
// text (WindowText) in the wanted colour or as near to it as reads.
void setPanelColours(QWidget* widget, const QColor& background,
                     const QColor& text = QColor(Qt::black));
// A banner: the text exactly as wanted, the background taken darker or
// lighter just far enough for the text to read.
void setBannerColours(QWidget* widget, const QColor& background, const QColor& text);
// A label's own text colour on a background of the program's that is its
// parent's.
void setTextColour(QWidget* widget, const QColor& text, const QColor& background);
// An input the program colours: its field (Base) in the colour, and with
// face its face too (Button: a drop-down list's), their text (Text,
// ButtonText) black or as near to it as reads.
enum class InputFace { Keep, Colour };
void setInputColours(QWidget* widget, const QColor& base, InputFace face = InputFace::Keep);

}  // namespace vimbel
