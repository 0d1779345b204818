/*
 * Lays out the survey summary by writing groups of lines at fixed heights, so the writing order
 * follows the builder's state and not the page from top to bottom. The captions that cross the
 * page come first, while text is still centred. Then two columns are set, the left one is filled
 * down to the signature, and the right one after it. Related groups in the two columns start at
 * the same height, which keeps them level. Values are printed as the survey holds them, with the
 * unit appended; nothing is calculated here.
 */
#include "reports/report_summary.h"

#include "pages/page_builder.h"
#include "reports/report_frame.h"

#include <initializer_list>

namespace vimbel {

namespace {

// Writes the lines of one group from its own y, so that a wrapped line
// above never moves where the next group starts.
void writeGroup(PageBuilder& vp, double y, std::initializer_list<QString> lines) {
    vp.setCursorY(y);
    for (const QString& line : lines) {
        vp.writeLine(line);
    }
}

// A group with a text the operator typed (a place, a name): it wraps and
// shrinks to end above the next line below it, at limit.
void writeGroupWithin(PageBuilder& vp, double y, const QStringList& lines, double limit) {
    vp.setCursorY(y);
    // Stopping kClearOfRule short of limit keeps the text off whatever stands there. A caller that
    // may fill right up to a height passes that height plus kClearOfRule.
    vp.writeLinesWithin(lines, limit - kClearOfRule);
}

// A heading alone on its line: bold and underlined only for that line.
void writeHeading(PageBuilder& vp, const QString& text) {
    vp.setBold(true);
    vp.setUnderline(true);
    vp.writeLine(text);
    // Both are switched off whatever they were before, so text after a heading is plain even if
    // the caller had set bold.
    vp.setBold(false);
    vp.setUnderline(false);
}

}  // namespace

// The order of the labels matters: reportSummary pairs label i with count i, from the lowest band
// up to the open-ended last one. Both lists must keep six entries.
QStringList overLimitBandLabels(const QString& unit) {
    if (unit == QLatin1String("MPH")) {
        return {QStringLiteral("  1 - 5  MPH: "), QStringLiteral(" 6 - 10  MPH: "),
                QStringLiteral("11 - 15  MPH: "), QStringLiteral("16 - 20  MPH: "),
                QStringLiteral("21 - 25  MPH: "), QStringLiteral("Over 25  MPH: ")};
    }
    return {QStringLiteral("    1 - 10  KPH: "), QStringLiteral("  11 - 20  KPH: "),
            QStringLiteral("  21 - 30  KPH: "),  QStringLiteral("  31 - 40  KPH: "),
            QStringLiteral("  41 - 50  KPH: "),  QStringLiteral(" Over 50  KPH: ")};
}

void reportSummary(ReportContext& context) {
    ReportFrame frame(context);
    // When begin refuses, nothing is drawn and finish is not called.
    if (!frame.begin()) {
        return;
    }
    PageBuilder& vp = context.vp;
    const ShownSurvey& survey = context.survey;
    const QString unit = survey.header.radarMode;
    const QString twoUnit = QStringLiteral("  ") + unit;
    const QString oneUnit = QStringLiteral(" ") + unit;

    frame.drawRules({QLineF(1008, 2160, 11088, 2160), QLineF(1008, 14400, 11088, 14400)});
    // The boxes belong to texts written further down at their top edges: "Settings" at 4104,
    // "Survey Results" at 6768 and the batch number at 2448. Moving one means moving the other.
    frame.drawOutlineBoxes({QRectF(QPointF(1008, 4104), QPointF(11088, 4392)),
                            QRectF(QPointF(1008, 6768), QPointF(11088, 7056)),
                            QRectF(QPointF(1008, 2448), QPointF(4608, 2736))});
    frame.writeTitleBlock({survey.agency, QStringLiteral("Single Survey Summary")}, 2160);
    frame.startBody();

    // Still centred: the band captions and headings go across the page.
    writeGroup(vp, 3600, {QStringLiteral("Total Survey Time: ") + survey.summary.totalTime});
    writeGroup(vp, 4104, {QStringLiteral("Settings")});
    // Underlined but not made bold here, so writeHeading does not serve.
    vp.setCursorY(5472);
    vp.setUnderline(true);
    vp.writeLine(QStringLiteral("Radar/Sign Settings"));
    vp.setUnderline(false);
    writeGroup(vp, 6768, {QStringLiteral("Survey Results")});
    vp.setCursorY(7200);
    writeHeading(vp, QStringLiteral("Vehicles"));

    // From here on text goes into the left column, so whatever spans the page has to be written
    // before this.
    vp.setColumnCount(2);
    vp.setAlignment(TextAlign::Left);
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.setBold(false);
    writeGroup(vp, 2448, {QStringLiteral("Batch Number: ") + survey.header.batchNumber});
    // Set after the batch number and not set back here, so it applies to the groups that follow.
    vp.setLineSpacingPercent(120);
    writeGroup(vp, 2880,
               {QStringLiteral("Survey Start Date: ") + survey.summary.startDate,
                QStringLiteral(" Survey End Date: ") + survey.summary.stopDate});
    // Above the centred "Radar/Sign Settings" at 5472.
    writeGroupWithin(vp, 4752,
                     {QStringLiteral("Survey Location: ") + survey.header.location,
                      QStringLiteral("Survey Zone: ") + survey.header.zone},
                     5472);
    writeGroup(vp, 5904,
               {QStringLiteral("Minumum Radar Setting: 5") + twoUnit,
                QStringLiteral("Maximum Radar Setting: 200") + twoUnit});
    writeGroup(vp, 7776,
               {QStringLiteral("Total # Veh Surveyed: ") + survey.summary.totalVehicles,
                QStringLiteral(" Number Approaching: ") + survey.summary.totalApproach,
                QStringLiteral("    Number Receeding: ") + survey.summary.totalReceeding,
                QStringLiteral("      Number Unknown: ") + survey.summary.totalUnknown});
    // Only the heading gets a height; the seven lines below it simply follow on, so a line that
    // wrapped would push down the rest. The right column's heading also starts at 9792.
    vp.setCursorY(9792);
    writeHeading(vp, QStringLiteral("Speed"));
    for (const QString& line :
         {QStringLiteral("        Posted Speed Limit: ") + survey.header.violationAlert + twoUnit,
          QStringLiteral("  # At/Under Speed Limit: ") + survey.summary.numberUnder,
          QStringLiteral(" Survey Minimum Speed: ") + survey.summary.minSpeed + twoUnit,
          QStringLiteral("Survey Maximum Speed: ") + survey.summary.maxSpeed + twoUnit,
          QStringLiteral("              Average Speed: ") + survey.summary.averageSpeed + twoUnit,
          QStringLiteral("               Total Speeding: ") + survey.summary.numberOver,
          QStringLiteral(" Violator Average Speed: ") + survey.summary.avergeOver + twoUnit}) {
        vp.writeLine(line);
    }
    // Above the signature line.
    writeGroupWithin(vp, 13248, {QStringLiteral("Survey Issued By: ") + survey.officer},
                     13824 + kClearOfRule);
    writeGroup(vp, 13824, {QString(29, u'_')});
    vp.setTextSize(6);
    // The leading spaces shift the small caption to the right under the signature line.
    writeGroup(vp, 14112, {QString(45, u' ') + QStringLiteral("(Signature)")});

    vp.moveToNextColumn();
    // The signature caption left the size at 6, which the right column would otherwise inherit.
    vp.setTextSize(12);
    writeGroup(vp, 2880,
               {QStringLiteral("Survey Start Time: ") + survey.summary.startTime,
                QStringLiteral("Survey End Time: ") + survey.summary.stopTime});
    writeGroupWithin(vp, 5112, {QStringLiteral("Direction of travel: ") + survey.header.direction},
                     5472);
    writeGroup(vp, 5904,
               {QStringLiteral("  High Speed Alarm: ") + survey.header.alarmSpeed + oneUnit,
                QStringLiteral("High Speed Cut Off: ") + survey.header.blankSpeed + oneUnit});
    writeGroup(vp, 7776,
               {QStringLiteral("        Pace High Speed: ") + survey.summary.paceHigh + oneUnit,
                QStringLiteral("         Pace Low Speed: ") + survey.summary.paceLow + oneUnit,
                QStringLiteral("Total Vehicles in Pace: ") + survey.summary.paceTotal,
                QStringLiteral(" % of Vehicles in Pace: ") + survey.summary.pacePercent,
                QStringLiteral("            85th Percentile: ") + survey.summary.percentile85});
    vp.setCursorY(9792);
    writeHeading(vp, unit + QStringLiteral(" Over Posted Speed"));
    const QStringList bands = overLimitBandLabels(unit);
    const SummaryRow& s = survey.summary;
    // In the order of the band labels: with MPH, an over10 of "14" prints as " 6 - 10  MPH: 14",
    // and over26 goes with "Over 25".
    const QString counts[] = {s.over5, s.over10, s.over15, s.over20, s.over25, s.over26};
    // The number of labels bounds the loop, so a seventh label without a seventh count would read
    // past the array.
    for (int i = 0; i < bands.size(); ++i) {
        vp.writeLine(bands[i] + counts[i]);
    }

    frame.finish(ReportFrame::RunningLine::Survey);
}

}  // namespace vimbel
