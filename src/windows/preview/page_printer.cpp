/*
 * Paints a document sheet by sheet through one painter and returns true only when the whole run
 * ended well.
 */
#include "preview/page_printer.h"

#include "pages/page_renderer.h"

#include <QPainter>
#include <QPrinter>

namespace vimbel {

bool printDocument(const Document& document, QPrinter& printer,
                   const std::function<bool(int page)>& beforePage) {
    // Puts the origin at the corner of the sheet instead of the printable area, matching the full
    // paper size passed below.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    for (int page = 1; page <= document.pageCount(); ++page) {
        if (beforePage && !beforePage(page)) {
            printer.abort();
            painter.end();
            return false;
        }
        // begin has already started the first sheet; calling newPage for page 1 would put out a
        // blank one.
        if (page > 1) {
            printer.newPage();
        }
        // The sheet the printer has, A4 say: the Letter page fits on it whole.
        PageRenderer::paintPage(painter, document, page, printer.logicalDpiX(),
                                printer.logicalDpiY(),
                                printer.pageLayout().fullRect(QPageLayout::Point).size() * 20.0);
    }
    return painter.end();
}

}  // namespace vimbel
