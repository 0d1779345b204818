#include "ui/texture.h"

#include <QColor>

namespace vimbel {

QImage backgroundTexture() {
    // A woven, sand-coloured pattern around the window colour RGB(175, 157, 125);
    // a small fixed generator keeps it the same on every start.
    QImage image(165, 141, QImage::Format_RGB888);
    quint32 seed = 20030621u;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;                     // -8 .. 7
            const int weave = ((x / 5 + y / 5) % 2 == 0) ? 6 : -6;     // checker weave
            const int ridge = (x % 11 == 0 || y % 13 == 0) ? -10 : 0;  // threads
            const int d = grain + weave + ridge;
            image.setPixelColor(
                x, y,
                QColor(qBound(0, 175 + d, 255), qBound(0, 157 + d, 255), qBound(0, 125 + d, 255)));
        }
    }
    return image;
}

QList<QPoint> tileOrigins(const QSize& client, const QSize& tile) {
    QList<QPoint> origins;
    if (tile.width() <= 0 || tile.height() <= 0) {
        return origins;
    }
    for (int x = 0; x <= client.width(); x += tile.width()) {
        for (int y = 0; y <= client.height(); y += tile.height()) {
            origins.append(QPoint(x, y));
        }
    }
    return origins;
}

}  // namespace vimbel
