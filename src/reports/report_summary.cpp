/*
 * Lays out the survey summary report from texts already held in context.survey; it calculates
 * nothing itself. ReportFrame opens and closes the document, and everything between goes through
 * one PageBuilder, whose font, size, alignment, column and cursor carry over from each write to
 * the next, so the order of the calls matters. The centred captions are written first, then the
 * left column from top to bottom, then the right one. The groups are placed at fixed heights that
 * match the boxes and rules drawn at the start.
 */
#include "report_summary.h"

#include "page_builder.h"
#include "report_frame.h"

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
    // The text ends kClearOfRule above the limit. A limit of 5472 therefore keeps that gap, while
    // 13824 + kClearOfRule cancels it and lets the text reach down to 13824 itself.
    vp.writeLinesWithin(lines, limit - kClearOfRule);
}

// A heading alone on its line: bold and underlined only for that line.
void writeHeading(PageBuilder& vp, const QString& text) {
    vp.setBold(true);
    vp.setUnderline(true);
    vp.writeLine(text);
    // Both are switched off, not put back to what they were, so a caller that had bold on must set
    // it again.
    vp.setBold(false);
    vp.setUnderline(false);
}

}  // namespace

// Six labels, lowest band first, in the order of the counts array in reportSummary. Only the exact
// text "MPH" selects the first set; any other unit, an empty one included, gets the KPH labels.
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
    // Without a document nothing may be written, and finish() is not called either.
    if (!frame.begin()) {
        return;
    }
    PageBuilder& vp = context.vp;
    const CurrentSurvey& survey = context.survey;
    const QString unit = survey.header("Radar_Mode");
    const QString twoUnit = QStringLiteral("  ") + unit;
    const QString oneUnit = QStringLiteral(" ") + unit;

    // The boxes frame texts written further down at the same heights: 4104 for "Settings", 6768
    // for "Survey Results" and 2448 for the batch number. Moving one means moving the other.
    frame.drawRules({QLineF(1008, 2160, 11088, 2160), QLineF(1008, 14400, 11088, 14400)});
    frame.drawOutlineBoxes({QRectF(QPointF(1008, 4104), QPointF(11088, 4392)),
                            QRectF(QPointF(1008, 6768), QPointF(11088, 7056)),
                            QRectF(QPointF(1008, 2448), QPointF(4608, 2736))});
    frame.writeTitleBlock({survey.agencyText(), QStringLiteral("Single Survey Summary")}, 2160);
    frame.startBody();

    // Still centred: the band captions and headings go across the page.
    writeGroup(vp, 3600, {QStringLiteral("Total Survey Time: ") + survey.summary("Total_Time")});
    writeGroup(vp, 4104, {QStringLiteral("Settings")});
    // Underlined by hand because writeHeading would also leave bold off for "Survey Results",
    // which follows.
    vp.setCursorY(5472);
    vp.setUnderline(true);
    vp.writeLine(QStringLiteral("Radar/Sign Settings"));
    vp.setUnderline(false);
    writeGroup(vp, 6768, {QStringLiteral("Survey Results")});
    vp.setCursorY(7200);
    writeHeading(vp, QStringLiteral("Vehicles"));

    // These settings apply to what is written from here on, so the captions that span the page
    // have to come before them.
    vp.setColumnCount(2);
    vp.setAlignment(TextAlign::Left);
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.setBold(false);
    writeGroup(vp, 2448, {QStringLiteral("Batch Number: ") + survey.header("Batch_Number")});
    // Set after the batch number and not changed again here, so the wider spacing holds for the
    // remaining groups of both columns.
    vp.setLineSpacingPercent(120);
    writeGroup(vp, 2880,
               {QStringLiteral("Survey Start Date: ") + survey.summary("Start_Date"),
                QStringLiteral(" Survey End Date: ") + survey.summary("Stop_Date")});
    // Above the centred "Radar/Sign Settings" at 5472.
    writeGroupWithin(vp, 4752,
                     {QStringLiteral("Survey Location: ") + survey.header("Location"),
                      QStringLiteral("Survey Zone: ") + survey.header("Zone")},
                     5472);
    // The 5 and the 200 are fixed text; only the unit comes from the survey.
    writeGroup(vp, 5904,
               {QStringLiteral("Minumum Radar Setting: 5") + twoUnit,
                QStringLiteral("Maximum Radar Setting: 200") + twoUnit});
    // The leading spaces bring the colons into line. Arial is proportional, so their number does
    // not follow from the label lengths, and a new font or wording needs new padding.
    writeGroup(vp, 7776,
               {QStringLiteral("Total # Veh Surveyed: ") + survey.summary("Total_Vehicles"),
                QStringLiteral(" Number Approaching: ") + survey.summary("Total_Approach"),
                QStringLiteral("    Number Receeding: ") + survey.summary("Total_Receeding"),
                QStringLiteral("      Number Unknown: ") + survey.summary("Total_Unknown")});
    vp.setCursorY(9792);
    writeHeading(vp, QStringLiteral("Speed"));
    // These lines run on from wherever the heading left the cursor; writeGroup would need a height
    // of its own.
    for (const QString& line :
         {QStringLiteral("        Posted Speed Limit: ") + survey.header("Violation_Alert") +
              twoUnit,
          QStringLiteral("  # At/Under Speed Limit: ") + survey.summary("Number_Under"),
          QStringLiteral(" Survey Minimum Speed: ") + survey.summary("Min_Speed") + twoUnit,
          QStringLiteral("Survey Maximum Speed: ") + survey.summary("Max_Speed") + twoUnit,
          QStringLiteral("              Average Speed: ") + survey.summary("Average_Speed") +
              twoUnit,
          QStringLiteral("               Total Speeding: ") + survey.summary("Number_Over"),
          QStringLiteral(" Violator Average Speed: ") + survey.summary("Averge_Over") + twoUnit}) {
        vp.writeLine(line);
    }
    // Above the signature line.
    writeGroupWithin(vp, 13248, {QStringLiteral("Survey Issued By: ") + survey.officerText()},
                     13824 + kClearOfRule);
    writeGroup(vp, 13824, {QString(29, u'_')});
    vp.setTextSize(6);
    // The 45 spaces push the caption in under the signature line. Their width depends on the size
    // of 6 set just before, so another size would shift it.
    writeGroup(vp, 14112, {QString(45, u' ') + QStringLiteral("(Signature)")});

    // The left column must be complete by now. The groups at 2880, 5904, 7776 and 9792 reuse its
    // heights so that both columns line up, and the text size has to go back from 6 to 12.
    vp.moveToNextColumn();
    vp.setTextSize(12);
    writeGroup(vp, 2880,
               {QStringLiteral("Survey Start Time: ") + survey.summary("Start_Time"),
                QStringLiteral("Survey End Time: ") + survey.summary("Stop_Time")});
    writeGroupWithin(vp, 5112,
                     {QStringLiteral("Direction of travel: ") + survey.header("Direction")}, 5472);
    writeGroup(vp, 5904,
               {QStringLiteral("  High Speed Alarm: ") + survey.header("Alarm_Speed") + oneUnit,
                QStringLiteral("High Speed Cut Off: ") + survey.header("Blank_Speed") + oneUnit});
    writeGroup(
        vp, 7776,
        {QStringLiteral("        Pace High Speed: ") + survey.summary("Pace_High") + oneUnit,
         QStringLiteral("         Pace Low Speed: ") + survey.summary("Pace_Low") + oneUnit,
         QStringLiteral("Total Vehicles in Pace: ") + survey.summary("Pace_Total"),
         QStringLiteral(" % of Vehicles in Pace: ") + survey.summary("Pace_Percent"),
         QStringLiteral("            85th Percentile: ") + survey.summary("85th_Percentile")});
    vp.setCursorY(9792);
    writeHeading(vp, unit + QStringLiteral(" Over Posted Speed"));
    const QStringList bands = overLimitBandLabels(unit);
    const char* const counts[] = {"Over_5", "Over_10", "Over_15", "Over_20", "Over_25", "Over_26"};
    // Label and field are paired by index: i = 2 prints "11 - 15  MPH: " or "21 - 30  KPH: "
    // before Over_15. The loop runs over the labels, so a label added without a matching field
    // would read past the end of counts.
    for (int i = 0; i < bands.size(); ++i) {
        vp.writeLine(bands[i] + survey.summary(counts[i]));
    }

    frame.finish(ReportFrame::RunningLine::Survey);
}

}  // namespace vimbel
