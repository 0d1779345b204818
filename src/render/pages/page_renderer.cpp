#include "pages/page_renderer.h"

#include "files/durable_file.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <deque>
#include <span>
#include <vector>

#include <algorithm>

namespace vimbel {

namespace {

QPen pagePen(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

bool sameFace(const TextStyle& a, const TextStyle& b) {
    return a.family == b.family && a.pointSize == b.pointSize && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline;
}

// A page's text runs come in a handful of styles: each one's font and ascent
// are made once, not for every run of a long table.
class FontCache {
  public:
    struct Face {
        TextStyle style;
        QFont font;
        double ascent = 0;
    };
    const Face& faceOf(const TextStyle& style) {
        for (const Face& face : faces_) {
            if (sameFace(face.style, style)) {
                return face;
            }
        }
        const QFont font = pageFont(style);
        faces_.push_back({style, font, QFontMetricsF(font).ascent()});
        return faces_.back();
    }

  private:
    std::deque<Face> faces_;
};

struct ItemPainter {
    QPainter& painter;
    FontCache& fonts;

    void paintText(const QString& text, const QRectF& box, const TextStyle& style) const {
        const FontCache::Face& face = fonts.faceOf(style);
        painter.setFont(face.font);
        painter.setPen(style.colour);
        painter.drawText(QPointF(box.left(), box.top() + face.ascent), text);
    }

    void operator()(const TextRun& run) const { paintText(run.text, run.box, run.style); }
    void operator()(const Segment& segment) const {
        painter.setPen(pagePen(segment.colour, segment.width));
        painter.drawLine(segment.line);
    }
    void operator()(const Box& box) const {
        painter.setPen(box.lineWidth > 0 ? pagePen(box.lineColour, box.lineWidth)
                                         : QPen(Qt::NoPen));
        painter.setBrush(box.filled ? QBrush(box.fillColour) : QBrush(Qt::NoBrush));
        painter.drawRect(box.rect);
        painter.setBrush(Qt::NoBrush);
    }
    void operator()(const Picture& picture) const {
        painter.drawImage(picture.placed, picture.image);
    }
    void operator()(const TableCell& cell) const {
        const TableCell* one = &cell;
        paintCells(std::span(&one, 1));
    }

    // A run of table cells in three layers: the backgrounds, then the grid,
    // then the texts. Each layer keeps its pen and brush from cell to cell,
    // where painting cell by cell would set them anew for every one (a
    // 3,600-row flow table is 14,400 cells).
    void paintCells(std::span<const TableCell* const> cells) const {
        painter.setPen(Qt::NoPen);
        for (const TableCell* cell : cells) {
            if (cell->background.isValid()) {
                painter.setBrush(cell->background);
                painter.drawRect(cell->box);
            }
        }
        painter.setBrush(Qt::NoBrush);
        for (const TableCell* cell : cells) {
            if (cell->lineColour.isValid() && cell->lineWidth > 0) {
                // The painter passes over a pen equal to the one it has.
                painter.setPen(pagePen(cell->lineColour, cell->lineWidth));
                painter.drawRect(cell->box);
            }
        }
        for (const TableCell* cell : cells) {
            if (!cell->lines.empty()) {
                for (const TextRun& line : cell->lines) {
                    paintText(line.text, line.box, line.style);
                }
            } else if (!cell->text.isEmpty()) {
                paintText(cell->text, cell->textBox, cell->style);
            }
        }
    }
};

// Paints a page's items in order, a run of table cells together.
void paintItems(const ItemPainter& paint, const std::vector<PageItem>& items) {
    std::vector<const TableCell*> run;
    for (size_t i = 0; i < items.size();) {
        size_t end = i;
        while (end < items.size() && std::holds_alternative<TableCell>(items[end])) {
            ++end;
        }
        if (end == i) {
            std::visit(paint, items[i]);
            ++i;
            continue;
        }
        run.clear();
        for (; i < end; ++i) {
            run.push_back(&std::get<TableCell>(items[i]));
        }
        paint.paintCells(run);
    }
}

}  // namespace

PagePlacement placeOnPaper(const QSizeF& page, const QSizeF& paper) {
    if (page.isEmpty() || paper.isEmpty()) {
        return {};
    }
    const double scale =
        std::min({1.0, paper.width() / page.width(), paper.height() / page.height()});
    return {scale, QPointF((paper.width() - page.width() * scale) / 2.0,
                           (paper.height() - page.height() * scale) / 2.0)};
}

void PageRenderer::paintPage(QPainter& painter, const Document& document, int page, double dpiX,
                             double dpiY, const QSizeF& paper) {
    if (page < 1 || page > document.pageCount()) {
        return;
    }
    const PagePlacement placed =
        placeOnPaper(document.pageSize, paper.isEmpty() ? document.pageSize : paper);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(dpiX / 1440.0, dpiY / 1440.0);
    painter.translate(placed.offset);
    painter.scale(placed.scale, placed.scale);
    FontCache fonts;
    const ItemPainter paint{painter, fonts};
    paintItems(paint, document.pages[size_t(page - 1)].items);
    painter.restore();
}

QImage PageRenderer::renderPage(const Document& document, int page, double dpi) {
    const QSize size(qRound(document.pageSize.width() * dpi / 1440.0),
                     qRound(document.pageSize.height() * dpi / 1440.0));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, document, page, dpi, dpi);
    return image;
}

namespace {

// The whole document as the bytes of one PDF file, laid out in memory, so
// that the file is written in one checked step; nothing when the pages
// cannot be painted. One writer for every page, as the preview and the
// printer paint them: each font goes into the file once.
std::optional<QByteArray> pdfOf(const Document& document, const QPageSize& paper) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Vimbel Traffic Analysis System"));
    // A device unit of one twip: pages of their own size are painted with
    // no scale, which the file would otherwise repeat for every item drawn.
    writer.setResolution(1440);
    writer.setPageSize(paper);
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return std::nullopt;
    }
    for (int page = 1; page <= document.pageCount(); ++page) {
        if (page > 1) {
            writer.newPage();
        }
        PageRenderer::paintPage(painter, document, page, writer.resolution(), writer.resolution(),
                                paper.size(QPageSize::Point) * 20.0);
    }
    if (!painter.end()) {
        return std::nullopt;
    }
    buffer.close();
    return bytes;
}

}  // namespace

Outcome writePdf(const Document& document, const QString& path,
                 const std::optional<QPageSize>& paper) {
    const std::optional<QByteArray> pdf =
        pdfOf(document, paper ? *paper : QPageSize(document.pageSize / 1440.0, QPageSize::Inch));
    if (!pdf) {
        return Outcome::refused(QStringLiteral("the pages could not be laid out as a PDF"));
    }
    return writeFileDurably(path, *pdf);
}

bool renderToPdf(const Document& document, const QString& path) {
    return writePdf(document, path).ok;
}

}  // namespace vimbel
