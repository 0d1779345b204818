// The main window's background: a small texture of its own, drawn in tiles.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

namespace vimbel {

// The 165 x 141 texture tile.
QImage backgroundTexture();

// Where the tiles go for a client area: every x = 0, W, 2W ... while x <= the
// width and every y = 0, H, 2H ... while y <= the height, so a column (or row)
// starts on the far edge itself when the area is a whole number of tiles.
QList<QPoint> tileOrigins(const QSize& client, const QSize& tile);

}  // namespace vimbel
