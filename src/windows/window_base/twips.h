// Window geometry is given in twips (1440 per inch) and converted at the
// screen's logical resolution: 15 twips a pixel at 96 dots per inch.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vimbel {

// Pixels per inch of the primary screen (96 when there is none).
double logicalDpi();
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
QSize twipsSize(int width, int height);
QRect twipsRect(int left, int top, int width, int height);

// Places a child at a position and size given in twips.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

// Moves a window, frame and all, to the middle of its screen (the primary
// screen before it is shown).
void centreOnScreen(QWidget* window);

}  // namespace vimbel
