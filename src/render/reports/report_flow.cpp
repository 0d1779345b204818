#include "reports/report_flow.h"

#include "pages/page_builder.h"
#include "reports/flow_rows.h"
#include "reports/report_frame.h"
#include "store/database.h"
#include "store/store_error.h"

#include <algorithm>

namespace vimbel {

namespace {

const QColor kYellow(255, 255, 0);
const QString kSubtotalMark = QStringLiteral("----");

// The survey's rows as one grid, one row per record and one column per field.
std::vector<QStringList> readFlowRows(const QString& databasePath, const FlowSpan& span,
                                      FlowBins bins, const Progress& progress) {
    Database db = Database::open(databasePath);
    std::vector<QStringList> grid;
    for (BreakdownRow& row : flowRowsFor(db, span, bins, progress)) {
        grid.push_back({std::move(row.cDate), std::move(row.cTime), std::move(row.cCount),
                        std::move(row.cHourTotal)});
    }
    return grid;
}

void writeHeading(ReportContext& context, ReportFrame& frame, const QString& title) {
    PageBuilder& vp = context.vp;
    const ShownSurvey& survey = context.survey;
    vp.setCursorX(0);
    vp.setCursorY(0);
    vp.setTopMargin(1008);
    vp.setLeftMargin(1440);
    vp.setLineColour(Qt::black);
    vp.setLineWidth(25);
    frame.drawRules({QLineF(1440, 2160, 10800, 2160), QLineF(1440, 3600, 10800, 3600)});
    frame.writeTitleBlock({survey.agency, title}, 2160);
    vp.setAlignment(TextAlign::Left);
    vp.setBold(false);
    vp.setTextSize(12);

    // The two columns first: the location line goes under them when the
    // spacing the previous report left (or a long zone) reaches its y.
    const double locationLine = vp.textHeightOf(QString());
    const double columnsLimit = 3600 - kClearOfRule - locationLine;
    vp.setColumnCount(2);
    vp.setCursorY(2448);
    double columnsEnd =
        vp.writeLinesWithin({QStringLiteral("Batch Number: ") + survey.header.batchNumber,
                             QStringLiteral("Survey Zone: ") + survey.header.zone},
                            columnsLimit);
    vp.moveToNextColumn();
    vp.setCursorY(2448);
    columnsEnd = std::max(
        columnsEnd,
        vp.writeLinesWithin({QStringLiteral("Survey Start Date: ") + survey.summary.startDate,
                             QStringLiteral(" Survey End Date: ") + survey.summary.stopDate},
                            columnsLimit));
    vp.setColumnCount(1);
    vp.setCursorX(0);
    vp.setCursorY(std::max(3024.0, columnsEnd));
    vp.writeLinesWithin({QStringLiteral("Survey Location: ") + survey.header.location},
                        3600 - kClearOfRule);
    // Back from the right column: the table starts at the left margin.
    vp.setCursorX(0);
}

}  // namespace

FlowReportTexts quarterHourTexts() {
    return {QStringLiteral("Survey Volume (15 min Bins)"),
            QStringLiteral("Date|Time|Count|Hour Total")};
}

FlowReportTexts hourTexts() {
    return {QStringLiteral("Survey Volume (Hour Bins)"),
            QStringLiteral("Date|Time|Hour Count|Survey Total")};
}

void writeFlowTable(PageBuilder& vp, const QString& columnHeadings, std::vector<QStringList> rows,
                    const Progress& progress) {
    vp.beginTable();
    vp.addTableRows(QStringLiteral("|500|500|500|500"), columnHeadings, std::move(rows));
    vp.setColumnWidth(1, 1500);
    vp.setColumnWidth(2, 2000);
    vp.setColumnWidth(3, 1000);
    vp.setColumnWidth(4, 1000);
    const int columns = vp.tableColumnCount();
    for (int c = 1; c <= columns; ++c) {
        vp.setCellBold(0, c, true);
        vp.setCellBackground(0, c, kYellow);
        vp.setCellAlignment(0, c, TextAlign::Centre);
    }
    vp.setRowHeight(0, 2.1 * vp.textHeightOf(QStringLiteral("test")));
    const int count = vp.tableRowCount();
    for (int r = 1; r <= count; ++r) {
        if (vp.cellText(r, 3) == kSubtotalMark) {
            for (int c = 2; c <= 4; ++c) {
                vp.setCellBackground(r, c, kYellow);
            }
        }
        if (vp.cellText(r, 2).isEmpty()) {
            // The grand total: its label reaches over the count column to
            // stand just left of the total.
            vp.setCellSpan(r, 2, 2);
            vp.setCellText(r, 2, QStringLiteral("Total Veh Surveyed = "));
            vp.setCellAlignment(r, 2, TextAlign::Right);
            vp.setCellAlignment(r, 4, TextAlign::Centre);
        } else {
            for (int c = 2; c <= 4; ++c) {
                vp.setCellAlignment(r, c, TextAlign::Centre);
            }
        }
    }
    vp.finishTable(progress);
}

void reportFlow(ReportContext& context, const FlowReportTexts& texts, FlowBins bins) {
    PageBuilder& vp = context.vp;
    ReportFrame frame(context);
    vp.beginDocument();
    writeHeading(context, frame, texts.title);

    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.setLineColour(QColor(190, 190, 190));
    vp.setTableLines(9);
    vp.setLeftMargin(2880);
    vp.setCursorY(4320);
    const FlowSpan span = flowSpanOf(context.survey);
    try {
        if (!context.survey.selected || span.batchNumber.isEmpty()) {
            // No survey: no table rather than the rows of whichever survey
            // Breakdown was last built for.
            vp.setLeftMargin(1440);
            vp.writeLine(noSurveyMessage());
        } else {
            // Counting the bins takes about as long as laying out their pages.
            constexpr qint64 kCountingShare = Progress::kWhole / 2;
            writeFlowTable(vp, texts.columnHeadings,
                           readFlowRows(context.databasePath, span, bins,
                                        context.progress.share(0, kCountingShare)),
                           context.progress.share(kCountingShare, Progress::kWhole));
        }
    } catch (const StoreError& error) {
        // Said on the page itself: a message box here would take the
        // preview's focus and rebuild the report when it comes back.
        vp.setLeftMargin(1440);
        vp.writeLine(QStringLiteral("The traffic flow table could not be read from the survey "
                                    "database: ") +
                     error.message());
    }
    vp.setLeftMargin(1440);
    vp.setRightMargin(1440);
    frame.finish(ReportFrame::RunningLine::Survey);
}

void report15min(ReportContext& context) {
    reportFlow(context, quarterHourTexts(), FlowBins::QuarterHour);
}

void reportHour(ReportContext& context) {
    reportFlow(context, hourTexts(), FlowBins::Hour);
}

}  // namespace vimbel
