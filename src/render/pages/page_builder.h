// The page builder every report writes on: a cursor, margins, fonts, columns,
// rules and boxes, tables that flow over pages, pictures and a running line,
// laid out into a Document in twips. Settings stay in force from one
// document to the next until they are set again.
#pragma once

#include "base/progress.h"
#include "pages/document.h"

#include <QFontMetricsF>
#include <QStringList>
#include <memory>
#include <vector>

namespace vimbel {

enum class BoxFill { None, Solid };

class PageBuilder {
  public:
    PageBuilder();
    ~PageBuilder();
    PageBuilder(const PageBuilder&) = delete;
    PageBuilder& operator=(const PageBuilder&) = delete;

    // Documents. beginDocument discards the previous pages and opens page 1;
    // endDocument stamps the running line on every page and completes it.
    void beginDocument();
    void endDocument();
    // True after beginDocument when no document could be begun (a page with
    // no room between its margins).
    bool documentFailed() const { return failed_; }
    bool isDocumentOpen() const { return open_; }
    void newPage();
    const Document& document() const { return document_; }
    int pageCount() const { return document_.pageCount(); }
    void setDocumentTitle(const QString& title) { document_.title = title; }

    void setPageSize(const QSizeF& twips) { pageSize_ = twips; }
    QSizeF pageSize() const { return pageSize_; }

    // Cursor and margins.
    double cursorX() const { return cursorX_; }
    void setCursorX(double x) { cursorX_ = x; }
    double cursorY() const { return cursorY_; }
    void setCursorY(double y) { cursorY_ = y; }
    double topMargin() const { return topMargin_; }
    void setTopMargin(double twips) { topMargin_ = twips; }
    double leftMargin() const { return leftMargin_; }
    void setLeftMargin(double twips) { leftMargin_ = twips; }
    double rightMargin() const { return rightMargin_; }
    void setRightMargin(double twips) { rightMargin_ = twips; }
    double bottomMargin() const { return bottomMargin_; }
    void setBottomMargin(double twips) { bottomMargin_ = twips; }

    // Text settings; they apply to the lines written after them.
    QString textFont() const { return style_.family; }
    void setTextFont(const QString& family) { style_.family = family; }
    double textSize() const { return style_.pointSize; }
    void setTextSize(double points) { style_.pointSize = points; }
    bool bold() const { return style_.bold; }
    void setBold(bool on) { style_.bold = on; }
    bool italic() const { return style_.italic; }
    void setItalic(bool on) { style_.italic = on; }
    bool underline() const { return style_.underline; }
    void setUnderline(bool on) { style_.underline = on; }
    QColor textColour() const { return style_.colour; }
    void setTextColour(const QColor& colour) { style_.colour = colour; }
    TextAlign alignment() const { return alignment_; }
    void setAlignment(TextAlign alignment) { alignment_ = alignment; }
    int lineSpacingPercent() const { return lineSpacing_; }
    void setLineSpacingPercent(int percent) { lineSpacing_ = percent; }
    TextStyle textStyle() const { return style_; }

    // One line at the cursor, wrapped inside the side margins (or the current
    // column); the cursor then stands at the start of the next line. A line
    // never starts above the top margin or left of the left margin.
    void writeLine(const QString& text);
    // Lines written one after another from the cursor, as by writeLine, that
    // must end at or above bottom: when they would reach lower, the line
    // spacing closes to single, then the lines that wrap are set smaller
    // half a point at a time, then all of them, down to smallestSize; what
    // still finds no room is cut short with an ellipsis. The text size and
    // spacing are as before afterwards. Returns where the last line ends.
    double writeLinesWithin(const QStringList& lines, double bottom, double smallestSize = 6);
    // The height of one line of the text in the current font.
    double textHeightOf(const QString& text) const;
    double textWidthOf(const QString& text) const;

    // Columns: two split the width between the margins in halves; the right
    // one begins at the middle.
    int columnCount() const { return columnCount_; }
    void setColumnCount(int count);
    int currentColumn() const { return column_; }
    // To the top of the right column; from the last column, a new page.
    void moveToNextColumn();
    static constexpr double columnGap = 288;

    // Drawing settings and the two drawing operations, at page positions.
    QColor lineColour() const { return lineColour_; }
    void setLineColour(const QColor& colour) { lineColour_ = colour; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double twips) { lineWidth_ = twips; }
    BoxFill boxFill() const { return boxFill_; }
    void setBoxFill(BoxFill fill) { boxFill_ = fill; }
    QColor fillColour() const { return fillColour_; }
    void setFillColour(const QColor& colour) { fillColour_ = colour; }
    void drawSegment(double x1, double y1, double x2, double y2);
    void drawBox(double x1, double y1, double x2, double y2);

    // Tables. The layout and the header hold one entry per column separated
    // by vertical bars (a layout entry is a width in twips, optionally led by
    // "<", "^" or ">" for the column's alignment); rows hold one list of field
    // values per record. Cell settings are read and set between addTableRows
    // and finishTable; row 0 is the header row, columns count from 1. On
    // finishing, the table is drawn at the cursor and flows onto further
    // pages from the top margin, its header repeated at the head of each;
    // the progress is told of the rows laid out, and its cancel throws
    // Cancelled with the pages so far left in the document.
    void beginTable();
    void addTableRows(const QString& layout, const QString& header, std::vector<QStringList> rows);
    void finishTable(const Progress& progress = {});
    bool isTableOpen() const { return table_ != nullptr; }
    // 0: no grid; any other code: every cell outlined in the line colour.
    int tableLines() const { return tableLines_; }
    void setTableLines(int code) { tableLines_ = code; }

    int tableRowCount() const;
    void setTableRowCount(int rows);
    int tableColumnCount() const;
    double rowHeight(int row) const;
    void setRowHeight(int row, double twips);
    double columnWidth(int column) const;
    void setColumnWidth(int column, double twips);
    int cellSpan(int row, int column) const;
    void setCellSpan(int row, int column, int span);
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    TextAlign cellAlignment(int row, int column) const;
    void setCellAlignment(int row, int column, TextAlign alignment);
    QColor cellBackground(int row, int column) const;
    void setCellBackground(int row, int column, const QColor& colour);
    bool cellBold(int row, int column) const;
    void setCellBold(int row, int column, bool on);

    // The running line: left, centre and right parts separated by vertical
    // bars, "%d" standing for the page number; at the foot of every page.
    QString runningLine() const { return runningLine_; }
    void setRunningLine(const QString& line) { runningLine_ = line; }
    QString runningLineFont() const { return runningStyle_.family; }
    void setRunningLineFont(const QString& family) { runningStyle_.family = family; }
    double runningLineSize() const { return runningStyle_.pointSize; }
    void setRunningLineSize(double points) { runningStyle_.pointSize = points; }

    // Pictures: placePicture scales the image into the picture box.
    QRectF pictureBox() const { return pictureBox_; }
    void setPictureBox(double left, double top, double right, double bottom);
    void placePicture(const QImage& image);

    // The preview's scale in percent.
    int previewZoom() const { return previewZoom_; }
    void setPreviewZoom(int percent) { previewZoom_ = percent; }

  private:
    struct Table;
    struct Area {
        double left;
        double right;
    };
    Page& page() { return document_.pages.back(); }
    Area columnArea() const;
    double pageBottom() const { return pageSize_.height() - bottomMargin_; }
    void flowOn();
    void stampRunningLine(int pageNumber);

    Document document_;
    QSizeF pageSize_{12240, 15840};
    bool open_ = false;
    bool failed_ = false;

    double cursorX_ = 0;
    double cursorY_ = 0;
    double topMargin_ = 1440;
    double leftMargin_ = 1440;
    double rightMargin_ = 1440;
    double bottomMargin_ = 1440;

    TextStyle style_;
    TextAlign alignment_ = TextAlign::Left;
    int lineSpacing_ = 100;

    int columnCount_ = 1;
    int column_ = 0;
    double columnTop_ = 0;

    QColor lineColour_ = Qt::black;
    double lineWidth_ = 6;
    BoxFill boxFill_ = BoxFill::Solid;
    QColor fillColour_ = Qt::black;

    std::unique_ptr<Table> table_;
    int tableLines_ = 0;

    QString runningLine_;
    TextStyle runningStyle_{QStringLiteral("Arial"), 10};

    QRectF pictureBox_;
    int previewZoom_ = 100;
};

// Breaks a line into the pieces that fit a width: at blanks where it can,
// inside a word only when the word alone is too wide. Leading blanks stay.
QStringList wrapText(const QString& text, const QFontMetricsF& metrics, double width);

}  // namespace vimbel
