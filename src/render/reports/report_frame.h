// The frame every report page shares: the begun document, the 0.7-inch
// margins and black rules, the centred title block, the body style, the
// running line with the issue date and the ended document. Also the preview's
// default style, applied before each report.
#pragma once

#include "reports/report_registry.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QStringList>

namespace vimbel {

class PageBuilder;

// Room kept between a text and the rule, box edge or line under it: a rule's
// half width and a little air.
inline constexpr double kClearOfRule = 36;

// Resets the settings a report may rely on; top margin, text size,
// underline, line spacing and the running line stay as the last report left
// them.
void setDefaultStyle(PageBuilder& vp);

// The issue date as the reports print it: "Mar 07 , 2003".
QString reportDate(const QDate& date);

// The rows of the table being built whose texts wrap in their columns made
// tall enough for their lines (the page builder keeps one line's height
// otherwise), the header row too.
void fitWrappedRows(PageBuilder& vp);

// A document begun with the same margin on every side, single line spacing
// and Arial, the cursor at the top left margin; false when no page can be
// begun.
bool beginEvenDocument(PageBuilder& vp, const QString& title, double margin);

// A table of a page's texts from the left margin: the first leftColumns
// columns left, the rest right, the header row bold and shaded, the rows
// whose texts wrap fitted to them; flowing on over pages with its header
// repeated, then the cursor at the left margin below it. Each column as
// wide as its width (the last width for the columns past them), all shrunk
// together to the room between the margins where they would not fit.
void writeShadedTable(PageBuilder& vp, const QStringList& header, std::vector<QStringList> rows,
                      const std::vector<double>& widths, int leftColumns = 1,
                      double textSize = 9);
// The running line of the survey reports: the date left, the page right.
QString surveyRunningLine(const QDate& date);
// The running line of the field setup sheets: the date, no page number.
QString setupRunningLine(const QDate& date);

class ReportFrame {
  public:
    enum class RunningLine { Survey, FieldSetup };

    explicit ReportFrame(ReportContext& context) : context_(context) {}

    // Begins the document. When none can be begun it beeps and returns false
    // before touching any setting; otherwise the cursor stands at the page's
    // corner, the margins are 0.7 inch and lines are black and 25 twips wide.
    // The pointer is the window's business (the preview shows the hourglass
    // around the whole build).
    bool begin();
    // The report's rules and outline boxes, at page positions; the boxes are
    // outlines only.
    void drawRules(const QList<QLineF>& rules);
    void drawOutlineBoxes(const QList<QRectF>& boxes);
    // The title lines, centred in bold 14-point Arial from the top margin,
    // at the line spacing in force; with a rule under them, a long agency
    // name is wrapped and set smaller so that the block ends above it.
    void writeTitleBlock(const QStringList& lines);
    void writeTitleBlock(const QStringList& lines, double ruleY);
    // Bold off, 1-inch side margins, 12-point text: ready for the body.
    void startBody();
    // The running line in 10-point Arial between one-inch side margins and
    // the ended document.
    void finish(RunningLine kind);

  private:
    ReportContext& context_;
};

}  // namespace vimbel
