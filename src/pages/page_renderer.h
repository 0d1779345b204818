// Paints a laid-out Document with QPainter onto any device: the preview, a
// printer (printDocument, beside the preview), a PDF file or an image. Text
// is drawn as text, so a PDF keeps it. Needs QtGui only: PDF files come
// through QPdfWriter.
#pragma once

#include "document.h"

#include <QString>
#include <optional>

class QPainter;
class QPaintDevice;

namespace vimbel {

class PageRenderer {
  public:
    // Paints one page (1-based) with a painter whose device has the given
    // resolution; twips are scaled to it from the device's top-left corner.
    static void paintPage(QPainter& painter, const Document& document, int page, double dpiX,
                          double dpiY);
    // One page as a picture at the given resolution, on white.
    static QImage renderPage(const Document& document, int page, double dpi);
};

// Writes the document as a PDF file, whole or not at all (writeFileDurably):
// nothing when it was written, else why not.
std::optional<QString> writePdf(const Document& document, const QString& path);
// The same, true when the file was written.
bool renderToPdf(const Document& document, const QString& path);

}  // namespace vimbel
