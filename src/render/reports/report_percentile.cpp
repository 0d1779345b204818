/*
 * Writes the survey page that the percentile and speed comparison reports share, and builds the
 * percentile report on it. writeGraphReportPage() draws the rules and boxes and fills them at
 * fixed page positions, placeChart() adds the graph, and percent85Graph() lays its legend on top
 * before the frame ends the document. Each step leans on settings left by the one before: the
 * chart takes its corner from the margins in force, and the legend hangs from the cursor.
 */
#include "reports/report_percentile.h"

#include "pages/page_builder.h"
#include "reports/report_frame.h"

#include <initializer_list>

namespace vimbel {

namespace {

void writeLines(PageBuilder& vp, std::initializer_list<QString> lines) {
    for (const QString& line : lines) {
        vp.writeLine(line);
    }
}

}  // namespace

QColor paceSwatchColour(PrinterMode mode) {
    return mode == PrinterMode::BlackAndWhite ? QColor(220, 220, 220) : QColor(0, 255, 0);
}

// Needs a frame whose begin() returned true, and leaves the document open for the caller to add a
// chart and finish. The one-inch side margins from startBody() are still set on return, and
// placeChart() takes its left edge from them.
void writeGraphReportPage(ReportContext& context, ReportFrame& frame, const QString& title) {
    PageBuilder& vp = context.vp;
    const ShownSurvey& survey = context.survey;
    const QString mode = survey.header.radarMode;
    const QString twoMode = QStringLiteral("  ") + mode;
    const QString oneMode = QStringLiteral(" ") + mode;

    // Positions are in twips, 1440 to the inch: the rules run from 0.7 to 7.7 inches across, at
    // 1.3 and 10 inches down. The texts below are placed by the same measure, so moving a box
    // means moving its cursor positions and limits too.
    frame.drawRules({QLineF(1008, 1872, 11088, 1872), QLineF(1008, 14400, 11088, 14400)});
    frame.drawOutlineBoxes({QRectF(QPointF(1008, 2016), QPointF(4608, 2448)),
                            QRectF(QPointF(1008, 2592), QPointF(11088, 3312)),
                            QRectF(QPointF(1008, 3456), QPointF(5760, 7776)),
                            QRectF(QPointF(6048, 3456), QPointF(11088, 5328)),
                            QRectF(QPointF(6048, 5472), QPointF(11088, 7776))});
    frame.writeTitleBlock({survey.agency, title}, 1872);
    frame.startBody();
    // startBody() does not touch the alignment, so without this the body would stay centred like
    // the title block.
    vp.setAlignment(TextAlign::Left);

    vp.setCursorY(2088);
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.setBold(false);
    vp.writeLine(QStringLiteral("  Batch Number: ") + survey.header.batchNumber);
    // Inside their box, which ends at 3312.
    vp.setCursorY(2664);
    // The limit is 3276, which leaves 612 twips from the cursor at 2664 for both lines, even when
    // a long location has to wrap.
    vp.writeLinesWithin({QStringLiteral("Survey Location: ") + survey.header.location,
                         QStringLiteral("Survey Zone: ") + survey.header.zone + QString(7, u' ') +
                             QStringLiteral("Direction of travel: ") + survey.header.direction},
                        3312 - kClearOfRule);

    // The statistics, single spaced so that all fourteen fit their box.
    vp.setColumnCount(2);
    vp.setCursorY(3600);
    // From 3600 to the box's lower edge at 7776 there are 4176 twips, about 298 for each of the
    // fourteen lines. A wider spacing or another line could run out of the box.
    vp.setLineSpacingPercent(100);
    writeLines(
        vp,
        {QStringLiteral("          Posted Speed Limit: ") + survey.header.violationAlert + twoMode,
         QStringLiteral("# At/Under Posted Speed: ") + survey.summary.numberUnder,
         QStringLiteral("      # Over Posted Speed: ") + survey.summary.numberOver,
         QStringLiteral("      Recorded Low Speed: ") + survey.summary.minSpeed + twoMode,
         QStringLiteral("     Recorded High Speed: ") + survey.summary.maxSpeed + twoMode,
         QStringLiteral("               Average Speed: ") + survey.summary.averageSpeed + twoMode,
         QStringLiteral("            Pace High Speed: ") + survey.summary.paceHigh + oneMode,
         QStringLiteral("             Pace Low Speed: ") + survey.summary.paceLow + oneMode,
         QStringLiteral("    Total Vehicles in Pace: ") + survey.summary.paceTotal,
         QStringLiteral("     % of Vehicles in Pace: ") + survey.summary.pacePercent,
         QStringLiteral("                85th Percentile: ") + survey.summary.percentile85,
         QStringLiteral("      Total # Veh Surveyed: ") + survey.summary.totalVehicles,
         QStringLiteral("Approaching: ") + survey.summary.totalApproach +
             QStringLiteral("  Receeding: ") + survey.summary.totalReceeding,
         QStringLiteral("           Number Unknown: ") + survey.summary.totalUnknown});

    vp.moveToNextColumn();
    vp.setTextSize(12);
    // This spacing outlasts the function: it applies to the percentile legend, and
    // setDefaultStyle() does not reset it for the next report.
    vp.setLineSpacingPercent(120);
    // Set again after the column change so that both columns start level at 3600.
    vp.setCursorY(3600);
    writeLines(vp, {QStringLiteral("Survey Start Date: ") + survey.summary.startDate,
                    QStringLiteral(" Survey End Date: ") + survey.summary.stopDate,
                    QStringLiteral("Survey Start Time: ") + survey.summary.startTime,
                    QStringLiteral(" Survey End Time: ") + survey.summary.stopTime,
                    QStringLiteral("Total Survey Time: ") + survey.summary.totalTime});
    // The settings start 288 twips below the top of their own box at 5472, however many lines the
    // dates above took.
    vp.setCursorY(5760);
    vp.setUnderline(true);
    vp.writeLine(QStringLiteral("Radar/Sign Settings"));
    vp.setUnderline(false);
    writeLines(
        vp, {QStringLiteral("Minumum Radar Setting: 5") + twoMode,
             QStringLiteral("Maximum Radar Setting: 200") + twoMode,
             QStringLiteral("         High Speed Alarm: ") + survey.header.alarmSpeed + oneMode,
             QStringLiteral("       High Speed Cut Off: ") + survey.header.blankSpeed + oneMode});
    vp.setColumnCount(1);
}

QRectF placeChart(PageBuilder& vp, SurveyGraph graph, const QImage& picture) {
    const QSizeF size(reportChartBox(graph));
    const double left = vp.leftMargin();
    const double top = vp.topMargin() + kReportChartTop;
    // The top is measured from the top margin, so the chart moves if either the margin or
    // kReportChartTop changes.
    vp.setPictureBox(left, top, left + size.width(), top + size.height());
    // The box is read back from the page builder, so the outline and the returned rectangle follow
    // what it holds.
    const QRectF box = vp.pictureBox();
    if (!picture.isNull()) {
        vp.placePicture(picture);
        return box;
    }
    // With no picture, an empty outline marks the chart's place. The fill mode is saved and put
    // back, so the caller's setting survives.
    const BoxFill fill = vp.boxFill();
    vp.setBoxFill(BoxFill::None);
    vp.drawBox(box.left(), box.top(), box.right(), box.bottom());
    vp.setBoxFill(fill);
    return box;
}

void percent85Graph(ReportContext& context) {
    ReportFrame frame(context);
    if (!frame.begin()) {
        return;
    }
    PageBuilder& vp = context.vp;
    writeGraphReportPage(context, frame,
                         QStringLiteral("85th Percentile Speed and Pace Distribution"));
    placeChart(vp, SurveyGraph::SpeedDistribution,
               context.charts.chartPicture(ReportKind::Percent85Graph, context.survey,
                                           context.databasePath));

    // The legend hangs from where the statistics ended, over the chart's
    // upper right corner.
    const double c = vp.cursorY();
    // Drawn after the chart, and white before the colours, because each later box covers what lies
    // under it. With c at 7200 the white box spans 9216 to 10080, the pace swatch 9648 to 9792 and
    // the red bar 9288 to 9576.
    vp.setBoxFill(BoxFill::Solid);
    vp.setFillColour(Qt::white);
    vp.drawBox(8640, c + 2016, 11088, c + 2880);
    vp.setBoxFill(BoxFill::Solid);
    vp.setFillColour(paceSwatchColour(context.survey.printerMode));
    vp.drawBox(8784, c + 2448, 10944, c + 2592);
    vp.setBoxFill(BoxFill::Solid);
    vp.setFillColour(QColor(255, 0, 0));
    vp.drawBox(10512, c + 2088, 10612.8, c + 2376);

    // The narrow right margin gives the legend lines room beyond the body's edge; finish() sets it
    // back to 1440 before the running line.
    vp.setRightMargin(288);
    vp.setTextSize(8);
    // The two legend texts stand at fixed heights while the boxes follow c, so a change to the
    // lines written above has to keep them in step.
    vp.setCursorY(9604.8);
    vp.setCursorX(8640);
    vp.writeLine(QStringLiteral("         85th Percentile ---->"));
    vp.setCursorY(10080);
    vp.setCursorX(8640);
    vp.writeLine(QStringLiteral("   Pace Low <---------> Pace High"));

    frame.finish(ReportFrame::RunningLine::Survey);
}

}  // namespace vimbel
