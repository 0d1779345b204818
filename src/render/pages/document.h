// A laid-out report: pages of positioned items in twips (1440 per inch) from
// the page's top-left corner. The page builder writes it, the renderer paints
// it, and tests read it to learn which text stands where.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace vimbel {

enum class TextAlign { Left, Centre, Right };

struct TextStyle {
    QString family = QStringLiteral("Times");
    double pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor colour = Qt::black;
};

// The face a page font really uses, so that "Arial" and "Times" wrap as on
// the agency's printer: the metric-compatible Liberation faces.
QString pageFontFamily(const QString& family);
// The font in twips: its pixel size is the point size times 20, so layout
// and painting measure on the same fixed basis, whatever the screen.
QFont pageFont(const TextStyle& style);

// One line of text; box is where the run itself stands (its width is the
// text's advance, its height one line of the font).
struct TextRun {
    QString text;
    QRectF box;
    TextStyle style;
};

struct Segment {
    QLineF line;
    double width = 0;
    QColor colour;
};

struct Box {
    QRectF rect;
    double lineWidth = 0;
    QColor lineColour;
    bool filled = false;
    QColor fillColour;
};

// box is the picture box given; placed is the image's rectangle inside it,
// scaled to fit and centred so a chart keeps its proportions.
struct Picture {
    QRectF box;
    QRectF placed;
    QImage image;
};

// One cell of a table: its box (spanning columns when told), the text's own
// box inside it, the background (invalid: none) and the grid lines (invalid
// colour: none).
struct TableCell {
    QRectF box;
    QString text;
    QRectF textBox;
    TextStyle style;
    QColor background;
    QColor lineColour;
    double lineWidth = 0;
    // A text too wide for its cell, broken at blanks into lines stacked in
    // the cell; empty when the text fits on one line.
    std::vector<TextRun> lines;
};

using PageItem = std::variant<TextRun, Segment, Box, Picture, TableCell>;

struct Page {
    std::vector<PageItem> items;  // in painting order
};

struct Document {
    QString title;
    QSizeF pageSize{12240, 15840};  // US Letter, portrait
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
};

// A text of the document with its page (1-based) and box: text runs and
// non-empty table cells, page by page in painting order.
struct PlacedText {
    int page = 0;
    QString text;
    QRectF box;
    TextStyle style;
};
std::vector<PlacedText> placedTexts(const Document& document);
std::vector<PlacedText> placedTexts(const Document& document, int page);
// The first text that equals text exactly, or that contains it.
std::optional<PlacedText> findText(const Document& document, const QString& text);
std::optional<PlacedText> findTextContaining(const Document& document, const QString& part);

}  // namespace vimbel
