/*
 * Sets the page style that reports share and brackets a report between beginning and ending the
 * document. The state lives in the page builder, where margins, font, colours and fill stay as the
 * last call left them, so the order of calls matters. A graph report calls begin(), draws its
 * rules and boxes, writes the title block, goes over to startBody() and ends with finish(). The
 * table and even-margin helpers work straight on a page builder, without a ReportFrame.
 */
#include "reports/report_frame.h"

#include "pages/page_builder.h"

#include <QLocale>
#include <cmath>

namespace vimbel {

void setDefaultStyle(PageBuilder& vp) {
    vp.setTextFont(QStringLiteral("Times"));
    vp.setBold(false);
    vp.setItalic(false);
    vp.setAlignment(TextAlign::Left);
    vp.setTableLines(0);
    vp.setBoxFill(BoxFill::Solid);
    vp.setLineWidth(6);
    vp.setLineColour(Qt::black);
    vp.setFillColour(Qt::black);
    vp.setColumnCount(1);
    vp.setLeftMargin(720);
    vp.setRightMargin(720);
}

QString reportDate(const QDate& date) {
    // English month names whatever the desk's locale: the pages are printed
    // in English throughout.
    return QLocale::c().toString(date, QStringLiteral("MMM dd , yyyy"));
}

QString surveyRunningLine(const QDate& date) {
    return QStringLiteral("Issued:  ") + reportDate(date) + QStringLiteral("|| page%d");
}

QString setupRunningLine(const QDate& date) {
    return QStringLiteral("Printed:  ") + reportDate(date) + QStringLiteral("|| ");
}

bool ReportFrame::begin() {
    PageBuilder& vp = context_.vp;
    vp.beginDocument();
    if (vp.documentFailed()) {
        // The beep is optional: a context without one still gets false, and the caller must then
        // return without drawing.
        if (context_.beep) {
            context_.beep();
        }
        return false;
    }
    vp.setCursorX(0);
    vp.setCursorY(0);
    vp.setTopMargin(1008);
    vp.setLeftMargin(1008);
    vp.setRightMargin(1008);
    vp.setLineColour(Qt::black);
    vp.setLineWidth(25);
    return true;
}

void ReportFrame::drawRules(const QList<QLineF>& rules) {
    for (const QLineF& rule : rules) {
        context_.vp.drawSegment(rule.x1(), rule.y1(), rule.x2(), rule.y2());
    }
}

void ReportFrame::drawOutlineBoxes(const QList<QRectF>& boxes) {
    PageBuilder& vp = context_.vp;
    for (const QRectF& box : boxes) {
        // The fill stays None afterwards, so a later filled box has to set Solid itself, as the
        // legend in percent85Graph() does.
        vp.setBoxFill(BoxFill::None);
        vp.drawBox(box.left(), box.top(), box.right(), box.bottom());
    }
}

void ReportFrame::writeTitleBlock(const QStringList& lines) {
    // Without a rule the page's full height stands in for it, so the lines are limited only by the
    // bottom of the page.
    writeTitleBlock(lines, context_.vp.pageSize().height());
}

void ReportFrame::writeTitleBlock(const QStringList& lines, double ruleY) {
    PageBuilder& vp = context_.vp;
    vp.setAlignment(TextAlign::Centre);
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(14);
    vp.setBold(true);
    // A rule at 1872 gives the lines a limit of 1836.
    vp.writeLinesWithin(lines, ruleY - kClearOfRule);
}

void ReportFrame::startBody() {
    // The title block's Arial and centring stay in force here, so a caller wanting left-aligned
    // text sets that itself.
    PageBuilder& vp = context_.vp;
    vp.setBold(false);
    vp.setLeftMargin(1440);
    vp.setRightMargin(1440);
    vp.setTextSize(12);
}

void ReportFrame::finish(RunningLine kind) {
    PageBuilder& vp = context_.vp;
    // The running line stands between the body's one-inch margins, whatever
    // margin the report's last lines used (the legend of the 85th percentile
    // report reaches to 0.2 inch from the edge, past the edge of A4 paper).
    vp.setLeftMargin(1440);
    vp.setRightMargin(1440);
    vp.setRunningLineFont(QStringLiteral("Arial"));
    vp.setRunningLineSize(10);
    vp.setRunningLine(kind == RunningLine::Survey ? surveyRunningLine(context_.today)
                                                  : setupRunningLine(context_.today));
    vp.endDocument();
}

// Call this after the rows and column widths are set and before finishTable(), since it measures
// against the widths and changes the heights of the table still being built.
void fitWrappedRows(PageBuilder& vp) {
    constexpr double kCellPadding = 60;
    constexpr double kRowAir = 40;
    TextStyle style = vp.textStyle();
    // Row 0 is the header; tableRowCount() counts the rows under it.
    for (int row = 0; row <= vp.tableRowCount(); ++row) {
        qsizetype most = 1;
        double line = 0;
        for (int c = 1; c <= vp.tableColumnCount(); ++c) {
            // Bold text runs wider, so each cell is measured in its own weight; the row then uses
            // the tallest line spacing and the largest line count found in it.
            style.bold = vp.cellBold(row, c);
            const QFontMetricsF metrics(pageFont(style));
            line = std::max(line, metrics.lineSpacing());
            const QString text = vp.cellText(row, c);
            // Padding comes off both sides: a column of 1500 leaves 1380 for text.
            const double room = vp.columnWidth(c) - 2 * kCellPadding;
            // A text without a space is not counted as wrapping, however long it is.
            if (text.contains(u' ') && metrics.horizontalAdvance(text) > room) {
                most = std::max(most, wrapText(text, metrics, room).size());
            }
        }
        // Three lines of 200 give a row of 680; rows with a single line keep the height they have.
        if (most > 1) {
            vp.setRowHeight(row, double(most) * line + 2 * kRowAir);
        }
    }
}

void writeShadedTable(PageBuilder& vp, const QStringList& header, std::vector<QStringList> rows,
                      const std::vector<double>& widths, int leftColumns, double textSize) {
    const QColor kHeadingFill(235, 235, 235);
    const QColor kTableLines(160, 160, 160);
    // The widths as asked, shrunk together to the room between the margins.
    double total = 0;
    for (double w : widths) {
        total += w;
    }
    const double room = vp.pageSize().width() - vp.leftMargin() - vp.rightMargin();
    // A total of 12000 in a room of 9000 shrinks by 0.75, so a column of 2000 becomes 1500. Widths
    // that fit are never stretched.
    const double shrink = total > room ? room / total : 1.0;
    QString layout;
    for (int c = 0; c < int(header.size()); ++c) {
        // Builds one alignment mark and width per column: widths 2000 and 1000 with one left
        // column give "<2000|>1000". The widths list must hold at least one entry, because columns
        // past its end reuse the last. Rounding down keeps the sum from creeping over the room.
        layout += (c == 0 ? QString() : QStringLiteral("|")) + (c < leftColumns ? u'<' : u'>') +
                  QString::number(std::floor(widths[size_t(std::min<int>(c, int(widths.size()) - 1))] *
                                             shrink));
    }
    vp.setTextSize(textSize);
    vp.setLineColour(kTableLines);
    vp.setLineWidth(10);
    vp.setTableLines(1);
    vp.setCursorX(vp.leftMargin());
    vp.beginTable();
    vp.addTableRows(layout, header.join(u'|'), std::move(rows));
    for (int c = 1; c <= vp.tableColumnCount(); ++c) {
        vp.setCellBold(0, c, true);
        vp.setCellBackground(0, c, kHeadingFill);
        vp.setCellAlignment(0, c, c <= leftColumns ? TextAlign::Left : TextAlign::Right);
    }
    fitWrappedRows(vp);
    vp.finishTable();
    // The text size is left at 9 whatever size the table used, so a caller writing on in another
    // size sets it again.
    vp.setTextSize(9);
    vp.setTableLines(0);
    vp.setLineColour(Qt::black);
    vp.setCursorX(vp.leftMargin());
}

bool beginEvenDocument(PageBuilder& vp, const QString& title, double margin) {
    // The default style comes first because it sets both side margins to 720 and the font to
    // Times, which would undo the margin and Arial set below.
    setDefaultStyle(vp);
    vp.setDocumentTitle(title);
    vp.setTopMargin(margin);
    vp.setBottomMargin(margin);
    vp.setLeftMargin(margin);
    vp.setRightMargin(margin);
    vp.setLineSpacingPercent(100);
    vp.setUnderline(false);
    vp.beginDocument();
    // Unlike ReportFrame::begin(), a failure here comes after the style, title and margins have
    // already been changed.
    if (vp.documentFailed()) {
        return false;
    }
    vp.setCursorX(margin);
    vp.setCursorY(margin);
    vp.setTextFont(QStringLiteral("Arial"));
    return true;
}

}  // namespace vimbel
