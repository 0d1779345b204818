// Paints a laid-out Document with QPainter onto any device: the preview, a
// printer (printDocument, beside the preview), a PDF file or an image. Text
// is drawn as text, so a PDF keeps it. Needs QtGui only: PDF files come
// through QPdfWriter.
#pragma once

#include "base/outcome.h"
#include "pages/document.h"

#include <QPageSize>
#include <QPointF>
#include <QString>
#include <optional>

class QPainter;
class QPaintDevice;

namespace vimbel {

// Where a page goes on a sheet (both sizes in twips). The page layouts are
// made for US Letter; on A4 (narrower) or any other sheet the whole page is
// scaled down just enough to fit and centred, so that no line is cut off.
// Never scaled up; on a sheet of its own size exactly as laid out.
struct PagePlacement {
    double scale = 1.0;
    QPointF offset;  // twips from the sheet's top-left corner
};
PagePlacement placeOnPaper(const QSizeF& page, const QSizeF& paper);

class PageRenderer {
  public:
    // Paints one page (1-based) with a painter whose device has the given
    // resolution; twips are scaled to it from the device's top-left corner.
    // paper is the sheet's size in twips (the page's own size when empty).
    static void paintPage(QPainter& painter, const Document& document, int page, double dpiX,
                          double dpiY, const QSizeF& paper = QSizeF());
    // One page as a picture at the given resolution, on white.
    static QImage renderPage(const Document& document, int page, double dpi);
};

// Writes the document as a PDF file, whole or not at all (writeFileDurably);
// refused with the reason when it could not be. The sheets are of the page's
// own size unless paper names another (QPageSize::A4). Every page goes
// through the one writer, in order.
Outcome writePdf(const Document& document, const QString& path,
                 const std::optional<QPageSize>& paper = std::nullopt);
// The same, true when the file was written.
bool renderToPdf(const Document& document, const QString& path);

}  // namespace vimbel
