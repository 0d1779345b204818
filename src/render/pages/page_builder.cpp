/*
 * Lays out text, shapes, pictures and tables as positioned items on a document's pages. Items are
 * added between beginDocument and endDocument: a cursor moves down the page, and flowOn takes it
 * to the next column or page when a line does not fit. A table is first gathered in a Table, where
 * the cell, row and column setters can still change it, and becomes page items only in
 * finishTable. endDocument stamps the running line last, on top of the finished pages.
 */
#include "pages/page_builder.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <tuple>

namespace vimbel {

namespace {

// Room between a cell's edge and its text.
constexpr double cellPadding = 60;
// A body row is one line of the table font with this much air above and below.
constexpr double rowAir = 36;
// Used for a column whose layout entry gives no usable width.
constexpr double defaultColumnWidth = 1440;

}  // namespace

// The table being gathered, kept apart from the pages. rows and heights run in parallel, and row 0
// is there even when hasHeader is false. Every row is as wide as widths, which at() relies on when
// it checks a column, so sizes must change only through resizeColumns and resizeRows.
struct PageBuilder::Table {
    struct Cell {
        QString text;
        int span = 1;
        // Unset means that the column's alignment applies; it is looked up when the cell is read
        // or drawn.
        std::optional<TextAlign> alignment;
        QColor background;
        bool bold = false;
    };
    std::vector<double> widths;
    std::vector<TextAlign> columnAlignment;
    // The braces act differently on this line and the next: rows{1} is one empty row, as a number
    // does not convert to a row, while heights{0} is one element of value 0. Both therefore start
    // with just the header.
    std::vector<std::vector<Cell>> rows{1};  // row 0: the header
    std::vector<double> heights{0};          // 0: one line of the table font
    bool hasHeader = false;

    int columns() const { return int(widths.size()); }
    // A cell by row (0: the header) and column (from 1); null outside.
    Cell* at(int row, int column) {
        if (row < 0 || row >= int(rows.size()) || column < 1 || column > columns()) {
            return nullptr;
        }
        return &rows[size_t(row)][size_t(column - 1)];
    }
    void resizeColumns(int count) {
        // Columns are only ever added, so a later batch of narrower rows takes no cells away from
        // the rows before it.
        if (count <= columns()) {
            return;
        }
        widths.resize(size_t(count), defaultColumnWidth);
        columnAlignment.resize(size_t(count), TextAlign::Left);
        for (auto& row : rows) {
            row.resize(size_t(count));
        }
    }
    void resizeRows(int bodyRows) {
        // The extra row is the header. Growing adds blank cells at full width, shrinking drops
        // rows from the end, and the rows that stay keep their contents.
        rows.resize(size_t(bodyRows) + 1, std::vector<Cell>(size_t(columns())));
        heights.resize(size_t(bodyRows) + 1, 0);
    }
};

// Constructor and destructor are defined here, after Table, because the unique_ptr that holds it
// needs the complete type to delete it.
PageBuilder::PageBuilder() = default;
PageBuilder::~PageBuilder() = default;

// Starts afresh, dropping earlier pages and any table being gathered. An empty or invalid page
// size sets failed_ and leaves the document closed, so that later writing calls do nothing. The
// column count and text style stay as they were set.
void PageBuilder::beginDocument() {
    document_.pages.clear();
    table_.reset();
    open_ = false;
    failed_ = !pageSize_.isValid() || pageSize_.isEmpty();
    if (failed_) {
        return;
    }
    open_ = true;
    document_.pageSize = pageSize_;
    document_.orientation =
        pageSize_.width() > pageSize_.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    document_.pages.emplace_back();
    column_ = 0;
    cursorX_ = leftMargin_;
    cursorY_ = topMargin_;
    columnTop_ = topMargin_;
}

// A table still being gathered is dropped without being drawn. Since the document is closed
// afterwards, a second call returns at once and the running line is not stamped twice.
void PageBuilder::endDocument() {
    if (!open_) {
        return;
    }
    table_.reset();
    for (int i = 0; i < pageCount(); ++i) {
        stampRunningLine(i + 1);
    }
    open_ = false;
}

void PageBuilder::newPage() {
    if (!open_) {
        return;
    }
    document_.pages.emplace_back();
    column_ = 0;
    cursorX_ = leftMargin_;
    cursorY_ = topMargin_;
    // setColumnCount may have lowered the column top in mid-page; on a new page both columns start
    // at the margin again.
    columnTop_ = topMargin_;
}

PageBuilder::Area PageBuilder::columnArea() const {
    const double left = leftMargin_;
    const double right = pageSize_.width() - rightMargin_;
    if (columnCount_ < 2) {
        return {left, right};
    }
    // The gap is taken from the first column alone. With margins of 1440 on a page 12240 wide, the
    // middle is 6120: the first column runs from 1440 to 6120 less columnGap, the second from 6120
    // to 10800.
    const double middle = left + (right - left) / 2;
    return column_ == 0 ? Area{left, middle - columnGap} : Area{middle, right};
}

// The columns begin at the current height, so text already on the page stays above both of them.
// Any count outside 1 to 2 is brought into that range.
void PageBuilder::setColumnCount(int count) {
    columnCount_ = std::clamp(count, 1, 2);
    column_ = 0;
    columnTop_ = std::max(cursorY_, topMargin_);
}

void PageBuilder::moveToNextColumn() {
    if (!open_) {
        return;
    }
    if (columnCount_ >= 2 && column_ == 0) {
        column_ = 1;
        cursorY_ = columnTop_;
        cursorX_ = columnArea().left;
    } else {
        newPage();
    }
}

// A full column goes on in the next one, the last column on a new page.
void PageBuilder::flowOn() {
    if (columnCount_ >= 2 && column_ == 0) {
        moveToNextColumn();
    } else {
        newPage();
    }
}

// Breaks text at blanks into pieces that each hold as many words as fit. Empty text, a width of
// zero or less and text that fits all come back as a single piece, so the list is never empty.
QStringList wrapText(const QString& text, const QFontMetricsF& metrics, double width) {
    if (text.isEmpty() || width <= 0 || metrics.horizontalAdvance(text) <= width) {
        return {text};
    }
    QStringList lines;
    const int length = int(text.size());
    int start = 0;
    while (start < length) {
        if (metrics.horizontalAdvance(text.mid(start)) <= width) {
            lines << text.mid(start);
            break;
        }
        int end = -1;
        for (int i = start + 1; i <= length; ++i) {
            // A word ends at a non-blank followed by a blank or by the end of the text, so a run
            // of blanks offers one place to break. In "ab  cd" the candidates are 2 and 6. Testing
            // i == length first keeps text[i] within bounds.
            const bool wordEnds = (i == length || text[i] == u' ') && text[i - 1] != u' ';
            if (!wordEnds) {
                continue;
            }
            if (metrics.horizontalAdvance(text.mid(start, i - start)) > width) {
                break;
            }
            end = i;
        }
        if (end < 0) {
            // One word wider than the column: break it where it must.
            end = start + 1;
            // The piece already holds one character, even if that alone is too wide, so start
            // moves on in every round and the outer loop ends.
            while (end < length &&
                   metrics.horizontalAdvance(text.mid(start, end + 1 - start)) <= width) {
                ++end;
            }
        }
        lines << text.mid(start, end - start);
        start = end;
        // The blanks at a break belong to neither line, so the next one starts with a word.
        while (start < length && text[start] == u' ') {
            ++start;
        }
    }
    return lines;
}

// Wraps the text between the cursor and the column's right edge and adds one run per line.
// cursorX_ works as an indent for the lines of this call until the text flows on, and is then
// reset to the column's left edge.
void PageBuilder::writeLine(const QString& text) {
    if (!open_) {
        return;
    }
    const QFontMetricsF metrics(pageFont(style_));
    const double height = metrics.lineSpacing();
    const double advance = height * lineSpacing_ / 100.0;
    Area area = columnArea();
    double left = std::max(cursorX_, area.left);
    const QStringList lines = wrapText(text, metrics, area.right - left);
    for (const QString& line : lines) {
        double y = std::max(cursorY_, topMargin_);
        // A line already at the top margin is placed even if it does not fit, because a new page
        // would offer no more room.
        if (y + height > pageBottom() && y > topMargin_) {
            flowOn();
            area = columnArea();
            left = area.left;
            y = cursorY_;
        }
        // An empty line adds no item but still moves the cursor, so writing empty text leaves a
        // blank line.
        if (!line.isEmpty()) {
            const double width = metrics.horizontalAdvance(line);
            double x = left;
            if (alignment_ == TextAlign::Centre) {
                x = left + (area.right - left - width) / 2;
            } else if (alignment_ == TextAlign::Right) {
                x = area.right - width;
            }
            page().items.emplace_back(TextRun{line, QRectF(x, y, width, height), style_});
        }
        cursorY_ = y + advance;
    }
    cursorX_ = columnArea().left;
}

// Tries to end the lines at or above bottom, in stages: as styled, then with spacing reduced to
// 100 percent, then in smaller type down to smallestSize, and at last by cutting the text. Returns
// where the last written line ends, without the spacing after it; with no lines or no open
// document it returns the cursor's height.
double PageBuilder::writeLinesWithin(const QStringList& lines, double bottom, double smallestSize) {
    if (!open_ || lines.isEmpty()) {
        return cursorY_;
    }
    const TextStyle style = style_;
    const int spacing = lineSpacing_;
    const Area area = columnArea();
    const double firstLeft = std::max(cursorX_, area.left);
    const double top = std::max(cursorY_, topMargin_);
    // The pieces each line wraps into at the given sizes and spacing, and
    // where the last of them ends.
    const auto layout = [&](const std::vector<double>& sizes, int percent) {
        std::vector<QStringList> pieces;
        double y = top;
        double end = top;
        for (int i = 0; i < int(lines.size()); ++i) {
            TextStyle s = style;
            s.pointSize = sizes[size_t(i)];
            const QFontMetricsF metrics(pageFont(s));
            const double left = i == 0 ? firstLeft : area.left;
            pieces.push_back(wrapText(lines[i], metrics, area.right - left));
            for (int k = 0; k < int(pieces.back().size()); ++k) {
                end = y + metrics.lineSpacing();
                y += metrics.lineSpacing() * percent / 100.0;
            }
        }
        return std::pair{pieces, end};
    };
    std::vector<double> sizes(size_t(lines.size()), style.pointSize);
    int percent = spacing;
    auto [pieces, end] = layout(sizes, percent);
    if (end > bottom && percent > 100) {
        percent = 100;
        std::tie(pieces, end) = layout(sizes, percent);
    }
    while (end > bottom) {
        // As long as a line that wraps can still shrink, only such lines do, since getting one
        // back onto a single line saves a whole line's height. Once none is left, every line above
        // the smallest size shrinks together.
        bool wrapping = false;
        for (size_t i = 0; i < sizes.size(); ++i) {
            wrapping = wrapping || (pieces[i].size() > 1 && sizes[i] > smallestSize);
        }
        bool smaller = false;
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] > smallestSize && (!wrapping || pieces[i].size() > 1)) {
                // Steps of half a point stop exactly at the smallest size: 8.2 with a smallest of
                // 8 becomes 8, not 7.7. Each round lowers some size or leaves the loop, so it
                // ends.
                sizes[i] = std::max(smallestSize, sizes[i] - 0.5);
                smaller = true;
            }
        }
        if (!smaller) {
            break;
        }
        std::tie(pieces, end) = layout(sizes, percent);
    }

    // writeLine reads its spacing and style from the members, so both are set to the chosen values
    // here and put back before returning.
    lineSpacing_ = percent;
    cursorY_ = top;
    double last = top;
    bool cut = false;
    for (size_t i = 0; i < sizes.size() && !cut; ++i) {
        style_.pointSize = sizes[i];
        const QFontMetricsF metrics(pageFont(style_));
        const double advance = metrics.lineSpacing() * percent / 100.0;
        const QStringList& parts = pieces[i];
        for (int k = 0; k < int(parts.size()) && !cut; ++k) {
            QString piece = parts[k];
            const bool more = k + 1 < int(parts.size()) || i + 1 < sizes.size();
            if (end > bottom && more && cursorY_ + advance + metrics.lineSpacing() > bottom) {
                // The last line there is room for says that more was cut.
                const double left = i == 0 && k == 0 ? firstLeft : area.left;
                // The rest of this line is joined again and given an ellipsis before it is
                // shortened to the width, so the mark shows even when the rest is short and only
                // later lines are dropped.
                piece = metrics.elidedText(parts.mid(k).join(u' ') + QStringLiteral(" \u2026"),
                                           Qt::ElideRight, area.right - left);
                cut = true;
            }
            // Must be worked out before writeLine moves the cursor. It also counts on the piece
            // staying on this page, so bottom should not lie below pageBottom().
            last = std::max(cursorY_, topMargin_) + metrics.lineSpacing();
            writeLine(piece);
        }
    }
    style_ = style;
    lineSpacing_ = spacing;
    return last;
}

double PageBuilder::textHeightOf(const QString& text) const {
    Q_UNUSED(text);  // every line of a font is equally high
    return QFontMetricsF(pageFont(style_)).lineSpacing();
}

double PageBuilder::textWidthOf(const QString& text) const {
    return QFontMetricsF(pageFont(style_)).horizontalAdvance(text);
}

void PageBuilder::drawSegment(double x1, double y1, double x2, double y2) {
    if (open_) {
        page().items.emplace_back(Segment{QLineF(x1, y1, x2, y2), lineWidth_, lineColour_});
    }
}

void PageBuilder::drawBox(double x1, double y1, double x2, double y2) {
    if (open_) {
        const QRectF rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
        page().items.emplace_back(
            Box{rect, lineWidth_, lineColour_, boxFill_ == BoxFill::Solid, fillColour_});
    }
}

void PageBuilder::setPictureBox(double left, double top, double right, double bottom) {
    pictureBox_ = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

// Does nothing for a null image or an empty picture box. An image of 600 by 300 in a box of 2000
// by 2000 is placed at 2000 by 1000, starting 500 below the top of the box.
void PageBuilder::placePicture(const QImage& image) {
    if (!open_ || image.isNull() || pictureBox_.isEmpty()) {
        return;
    }
    const QSizeF size = QSizeF(image.size()).scaled(pictureBox_.size(), Qt::KeepAspectRatio);
    QRectF placed(QPointF(), size);
    placed.moveCenter(pictureBox_.center());
    page().items.emplace_back(Picture{pictureBox_, placed, image});
}

// Bars split the running line into left, centre and right parts, and anything after the third is
// ignored. On page 3, "|Page %d" leaves the left empty and centres "Page 3".
void PageBuilder::stampRunningLine(int pageNumber) {
    if (runningLine_.isEmpty()) {
        return;
    }
    const QStringList parts = runningLine_.split(u'|');
    const QFontMetricsF metrics(pageFont(runningStyle_));
    const double height = metrics.lineSpacing();
    // The line is centred in the bottom margin: 300 high in a margin of 1440 on a page 15840 high,
    // it starts at 14970. If the margin is lower than the line, it stands on the page's bottom
    // edge instead.
    const double y = bottomMargin_ >= height
                         ? pageSize_.height() - bottomMargin_ + (bottomMargin_ - height) / 2
                         : pageSize_.height() - height;
    const double left = leftMargin_;
    const double right = pageSize_.width() - rightMargin_;
    Page& target = document_.pages[size_t(pageNumber - 1)];
    for (int i = 0; i < std::min<int>(int(parts.size()), 3); ++i) {
        QString text = parts[i];
        text.replace(QStringLiteral("%d"), QString::number(pageNumber));
        if (text.trimmed().isEmpty()) {
            continue;
        }
        const double width = metrics.horizontalAdvance(text);
        const double x = i == 0 ? left : i == 1 ? left + (right - left - width) / 2 : right - width;
        target.items.emplace_back(TextRun{text, QRectF(x, y, width, height), runningStyle_});
    }
}

// Tables.

void PageBuilder::beginTable() {
    // A table already being gathered is replaced and its rows are lost without being drawn.
    table_ = std::make_unique<Table>();
}

// Appends rows to the current table, beginning one if needed. The layout holds one entry per
// column, alignment marks and then a width, as in "<1440|^2000|>900". The table grows to the
// widest of layout, header and rows, and shorter rows leave blank cells at the end.
void PageBuilder::addTableRows(const QString& layout, const QString& header,
                               std::vector<QStringList> rows) {
    if (!table_) {
        beginTable();
    }
    QStringList entries = layout.isEmpty() ? QStringList() : layout.split(u'|');
    if (layout.startsWith(u'|')) {
        entries.removeFirst();  // a layout may open with a bar before its first column
    }
    const QStringList headings = header.isEmpty() ? QStringList() : header.split(u'|');
    int columns = int(std::max(entries.size(), headings.size()));
    for (const QStringList& row : rows) {
        columns = std::max(columns, int(row.size()));
    }
    const int firstNew = table_->columns();
    table_->resizeColumns(columns);
    // Only columns added by this call take their width and alignment from the layout; columns the
    // table already had keep theirs. Headings, in contrast, overwrite the earlier ones.
    for (int c = firstNew; c < int(entries.size()); ++c) {
        QString entry = entries[c].trimmed();
        TextAlign align = TextAlign::Left;
        // With several marks the last one counts: ">^900" is centred.
        while (!entry.isEmpty() && QStringLiteral("<^>").contains(entry.front())) {
            align = entry.front() == u'^'   ? TextAlign::Centre
                    : entry.front() == u'>' ? TextAlign::Right
                                            : TextAlign::Left;
            entry.remove(0, 1);
        }
        bool ok = false;
        const double width = entry.toDouble(&ok);
        table_->widths[size_t(c)] = ok && width > 0 ? width : defaultColumnWidth;
        table_->columnAlignment[size_t(c)] = align;
    }
    if (!headings.isEmpty()) {
        table_->hasHeader = true;
        for (int c = 0; c < int(headings.size()); ++c) {
            table_->rows[0][size_t(c)].text = headings[c];
        }
    }
    // Must be read before the rows are added: with 3 body rows in place the first new one has
    // index 4, as the header holds index 0.
    const int first = tableRowCount() + 1;
    table_->resizeRows(tableRowCount() + int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        auto& cells = table_->rows[size_t(first) + r];
        for (int c = 0; c < int(rows[r].size()); ++c) {
            cells[size_t(c)].text = std::move(rows[r][c]);
        }
    }
}

// Turns the gathered table into cells on the pages and ends it. Fonts, grid colour and line width
// are those set at this moment, not when the rows were added.
void PageBuilder::finishTable(const Progress& progress) {
    if (!table_) {
        return;
    }
    // Taken out of the member first, so the table is gone even when nothing can be drawn.
    const std::unique_ptr<Table> table = std::move(table_);
    if (!open_ || table->columns() == 0) {
        return;
    }
    TextStyle plain = style_;
    plain.bold = false;
    TextStyle bold = style_;
    bold.bold = true;
    const QFontMetricsF plainMetrics(pageFont(plain));
    const QFontMetricsF boldMetrics(pageFont(bold));
    const double autoHeight = plainMetrics.lineSpacing() + 2 * rowAir;
    // A long table repeats a few texts (times, dashes, totals) thousands of
    // times: each is shaped and measured once per face.
    QHash<QString, double> plainWidths;
    QHash<QString, double> boldWidths;
    const auto advanceOf = [&](const QString& text, bool isBold) {
        QHash<QString, double>& widths = isBold ? boldWidths : plainWidths;
        const auto found = widths.constFind(text);
        if (found != widths.constEnd()) {
            return *found;
        }
        const double w = (isBold ? boldMetrics : plainMetrics).horizontalAdvance(text);
        widths.insert(text, w);
        return w;
    };
    const QColor gridColour = tableLines_ != 0 ? lineColour_ : QColor();
    const int columns = table->columns();
    const double left = std::max(cursorX_, leftMargin_);
    // One more edge than columns: widths of 1000 and 2000 from 1440 give 1440, 2440 and 4440. A
    // cell's box can thus be read off at its first column and at the one after its span.
    std::vector<double> edges{left};
    for (double width : table->widths) {
        edges.push_back(edges.back() + width);
    }
    const auto heightOf = [&](int row) {
        const double h = table->heights[size_t(row)];
        return h > 0 ? h : autoHeight;
    };
    const auto drawRow = [&](int row, double y) {
        const double h = heightOf(row);
        const auto& cells = table->rows[size_t(row)];
        for (int c = 0; c < columns;) {
            const Table::Cell& cell = cells[size_t(c)];
            // A span reaching past the last column is shortened: 5 at the third of four columns
            // becomes 2. The cells it covers are skipped below, so their text and background are
            // not drawn.
            const int span = std::clamp(cell.span, 1, columns - c);
            const QRectF box(edges[size_t(c)], y, edges[size_t(c + span)] - edges[size_t(c)], h);
            const TextStyle& style = cell.bold ? bold : plain;
            const QFontMetricsF& metrics = cell.bold ? boldMetrics : plainMetrics;
            const double width = cell.text.isEmpty() ? 0 : advanceOf(cell.text, cell.bold);
            const TextAlign align = cell.alignment.value_or(table->columnAlignment[size_t(c)]);
            const auto leftOf = [&](double w) {
                if (align == TextAlign::Centre) {
                    return box.left() + (box.width() - w) / 2;
                }
                return align == TextAlign::Right ? box.right() - cellPadding - w
                                                 : box.left() + cellPadding;
            };
            const double lineHeight = metrics.lineSpacing();
            // Only text with a blank in it is wrapped; a single word that is too wide stays on one
            // line.
            const QStringList pieces =
                width > box.width() - 2 * cellPadding && cell.text.contains(u' ')
                    ? wrapText(cell.text, metrics, box.width() - 2 * cellPadding)
                    : QStringList{cell.text};
            std::vector<TextRun> lines;
            double blockWidth = width;
            // Wrapping does not change the row's height; the block is centred on it. Three lines
            // of 200 in a row of 800 start 100 below the row's top.
            const double blockTop = y + (h - lineHeight * double(pieces.size())) / 2;
            if (pieces.size() > 1) {
                blockWidth = 0;
                for (int i = 0; i < int(pieces.size()); ++i) {
                    const double w = metrics.horizontalAdvance(pieces[i]);
                    blockWidth = std::max(blockWidth, w);
                    // Each line is aligned by its own width, while textBox below spans the widest
                    // of them.
                    lines.push_back(TextRun{
                        pieces[i], QRectF(leftOf(w), blockTop + i * lineHeight, w, lineHeight),
                        style});
                }
            }
            const QRectF textBox(leftOf(blockWidth), blockTop, blockWidth,
                                 lineHeight * double(pieces.size()));
            page().items.emplace_back(TableCell{box, cell.text, textBox, style, cell.background,
                                                gridColour, lineWidth_, std::move(lines)});
            c += span;
        }
    };

    double y = std::max(cursorY_, topMargin_);
    const double headerHeight = table->hasHeader ? heightOf(0) : 0;
    bool pageHasRows = false;
    const auto startRows = [&]() {
        if (table->hasHeader) {
            drawRow(0, y);
            y += headerHeight;
        }
        pageHasRows = false;
    };
    if (y + headerHeight > pageBottom() && y > topMargin_) {
        newPage();
        // newPage resets the cursor, but the table keeps its own y, which has to be moved back as
        // well.
        y = topMargin_;
    }
    startRows();
    const int rows = int(table->rows.size());
    // Rows laid out between two reports of progress.
    constexpr int kRowsPerReport = 256;
    for (int row = 1; row < rows; ++row) {
        // The count includes the header row, and a table with fewer than 256 body rows reports
        // nothing.
        if (row % kRowsPerReport == 0) {
            progress.report(row, rows);
        }
        const double h = heightOf(row);
        // The first row after startRows is placed whatever its height, so no page break falls
        // between a header and its first row. On each later page startRows draws the header again.
        if (pageHasRows && y + h > pageBottom()) {
            newPage();
            y = topMargin_;
            startRows();
        }
        drawRow(row, y);
        y += h;
        pageHasRows = true;
    }
    // Text written next goes on directly below the last row, from the left margin.
    cursorY_ = y;
    cursorX_ = leftMargin_;
}

int PageBuilder::tableRowCount() const {
    return table_ ? int(table_->rows.size()) - 1 : 0;
}

// Counts body rows only, so 0 still leaves the header.
void PageBuilder::setTableRowCount(int rows) {
    if (table_) {
        table_->resizeRows(std::max(0, rows));
    }
}

int PageBuilder::tableColumnCount() const {
    return table_ ? table_->columns() : 0;
}

// An automatic height is worked out from the current text style, so it can change until the table
// is finished. A row outside the table gives 0.
double PageBuilder::rowHeight(int row) const {
    if (!table_ || row < 0 || row >= int(table_->rows.size())) {
        return 0;
    }
    const double h = table_->heights[size_t(row)];
    return h > 0 ? h : QFontMetricsF(pageFont(style_)).lineSpacing() + 2 * rowAir;
}

// A height of 0 or less makes the row automatic again.
void PageBuilder::setRowHeight(int row, double twips) {
    if (table_ && row >= 0 && row < int(table_->rows.size())) {
        table_->heights[size_t(row)] = std::max(0.0, twips);
    }
}

double PageBuilder::columnWidth(int column) const {
    // Row 0 always exists, so looking up its cell serves as the check that the column does.
    return table_ && table_->at(0, column) ? table_->widths[size_t(column - 1)] : 0;
}

void PageBuilder::setColumnWidth(int column, double twips) {
    if (table_ && table_->at(0, column)) {
        table_->widths[size_t(column - 1)] = std::max(0.0, twips);
    }
}

int PageBuilder::cellSpan(int row, int column) const {
    const auto* cell = table_ ? table_->at(row, column) : nullptr;
    // 0 can only mean that there is no such cell, since stored spans are at least 1.
    return cell ? cell->span : 0;
}

void PageBuilder::setCellSpan(int row, int column, int span) {
    if (auto* cell = table_ ? table_->at(row, column) : nullptr) {
        // There is no upper limit here; finishTable fits the span to the columns that are left.
        cell->span = std::max(1, span);
    }
}

QString PageBuilder::cellText(int row, int column) const {
    const auto* cell = table_ ? table_->at(row, column) : nullptr;
    return cell ? cell->text : QString();
}

void PageBuilder::setCellText(int row, int column, const QString& text) {
    if (auto* cell = table_ ? table_->at(row, column) : nullptr) {
        cell->text = text;
    }
}

TextAlign PageBuilder::cellAlignment(int row, int column) const {
    const auto* cell = table_ ? table_->at(row, column) : nullptr;
    // A cell without an alignment of its own answers with its column's.
    return cell ? cell->alignment.value_or(table_->columnAlignment[size_t(column - 1)])
                : TextAlign::Left;
}

void PageBuilder::setCellAlignment(int row, int column, TextAlign alignment) {
    if (auto* cell = table_ ? table_->at(row, column) : nullptr) {
        cell->alignment = alignment;
    }
}

QColor PageBuilder::cellBackground(int row, int column) const {
    const auto* cell = table_ ? table_->at(row, column) : nullptr;
    // An invalid colour is the answer both for a cell without a background and for a cell that
    // does not exist.
    return cell ? cell->background : QColor();
}

void PageBuilder::setCellBackground(int row, int column, const QColor& colour) {
    if (auto* cell = table_ ? table_->at(row, column) : nullptr) {
        cell->background = colour;
    }
}

bool PageBuilder::cellBold(int row, int column) const {
    const auto* cell = table_ ? table_->at(row, column) : nullptr;
    return cell && cell->bold;
}

// Header cells are not bold by themselves: row 0 is drawn like any other, so its cells need this
// call too.
void PageBuilder::setCellBold(int row, int column, bool on) {
    if (auto* cell = table_ ? table_->at(row, column) : nullptr) {
        cell->bold = on;
    }
}

}  // namespace vimbel
