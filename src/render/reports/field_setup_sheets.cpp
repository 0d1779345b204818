/*
 * Builds the filled-in and blank setup sheets as lists of lines and lays either one out on a
 * single page. The two report procedures differ only in which list they pass to writeSetupSheet,
 * which draws the rules and boxes at fixed positions and then writes the left group and the right
 * group over them. A line with its own y jumps to that height, and the others run on from the
 * cursor, so the order within a list is the order down the page. The y constants and the box
 * rectangles describe the same places and have to be changed together.
 */
#include "reports/field_setup_sheets.h"

#include "pages/page_builder.h"
#include "reports/report_frame.h"

#include <QLineF>
#include <QRectF>

namespace vimbel {

namespace {

// Where the groups of lines begin, in twips from the page's top edge.
constexpr double trailerY = 2448;
constexpr double timesY = 3009.6;  // the start time and, in the right column, the start date
// Below the lowest boxes, which end at 7056. From here to signatureY are 6192 twips, 4.3 inches,
// left open for notes and the diagram.
constexpr double notesY = 7488;
constexpr double signatureY = 13680;
constexpr double settingsY = 4176;

// The left-hand boxes end here, short of the right column's boxes.
constexpr double leftBoxRight = 5760;
// Room kept between a wrapped line and its box's outline.
constexpr double boxInset = 60;

SetupLine lineAt(double y, const QString& text) {
    return SetupLine{y, text};
}

SetupLine nextLine(const QString& text) {
    return SetupLine{std::nullopt, text};
}

// Lines of the time and location boxes, which share their height with the
// right column.
SetupLine boxedAt(double y, const QString& text) {
    // The last two values are underline and besideColumn, given by position.
    return SetupLine{y, text, false, true};
}

SetupLine boxedNext(const QString& text) {
    return SetupLine{std::nullopt, text, false, true};
}

}  // namespace

// The location stands on a line of its own and may wrap. Direction and zone have no y, so they
// move down with it, while the notes heading and the signature keep their fixed heights.
SetupSheet filledInSetupSheet(const FieldSetupInputs& in) {
    SetupSheet sheet;
    sheet.left = {
        lineAt(trailerY, QStringLiteral("  Trailer ID: ") + in.trailerId +
                             QStringLiteral("            ") + QStringLiteral("Batch #: ") +
                             in.batchCode),
        boxedAt(timesY, QStringLiteral("Survey Start Time: ") + in.startTime),
        // End time, end date and location code are always written in at the site.
        boxedNext(QStringLiteral(" Survey End Time: _______________ ")),
        boxedNext(QString()),
        boxedNext(QStringLiteral("Survey Location Code: ____________")),
        boxedNext(QStringLiteral("Survey Location: ")),
        boxedNext(in.location),
        boxedNext(QStringLiteral("Direction of travel: ") + in.direction),
        boxedNext(QStringLiteral("Survey Zone: ") + in.zone),
        lineAt(notesY, QStringLiteral("Field notes / setup diagram...")),
        lineAt(signatureY, QStringLiteral("Field setup performed by: ") + in.performedBy),
    };
    // The leading blanks line the colons up in the proportional face.
    sheet.right = {
        lineAt(timesY, QStringLiteral("Survey Start Date: ") + in.startDate),
        nextLine(QStringLiteral("Survey End Date: ______________")),
        SetupLine{settingsY, QStringLiteral("Radar/Sign Settings"), true},
        nextLine(QStringLiteral("         Posted Speed Limit: ") + in.postedLimit),
        nextLine(QStringLiteral("  Minumum Radar Setting: ") + in.minimumRadar),
        nextLine(QStringLiteral("  Maximum Radar Setting: ") + in.maximumRadar),
        nextLine(QStringLiteral("           High Speed Alarm: ") + in.alarm),
        nextLine(QStringLiteral("         High Speed Cut Off: ") + in.cutOff),
    };
    return sheet;
}

// Holds the same eleven left and eight right entries as the filled-in sheet, in the same order and
// at the same heights, because both are laid over one set of boxes. A line added to one sheet
// alone would shift the lines that follow it there.
SetupSheet blankSetupSheet() {
    SetupSheet sheet;
    sheet.left = {
        lineAt(trailerY, QStringLiteral("  Trailer ID: _________") + QStringLiteral("        ") +
                             QStringLiteral("Batch #: __________")),
        boxedAt(timesY, QStringLiteral("Survey Start Time: _______________")),
        boxedNext(QStringLiteral(" Survey End Time: _______________ ")),
        boxedNext(QString()),
        boxedNext(QStringLiteral("Survey Location Code: __________")),
        boxedNext(QStringLiteral("Survey Location: ")),
        boxedNext(QStringLiteral("_____________________________")),
        boxedNext(QStringLiteral("Direction of travel: __________")),
        boxedNext(QStringLiteral("Survey Zone: ______________")),
        lineAt(notesY, QStringLiteral("Field notes / setup diagram...")),
        lineAt(signatureY,
               QStringLiteral("Field setup performed by: ____________________________")),
    };
    sheet.right = {
        lineAt(timesY, QStringLiteral("Survey Start Date: _____________")),
        nextLine(QStringLiteral("Survey End Date: ______________")),
        SetupLine{settingsY, QStringLiteral("Radar/Sign Settings"), true},
        nextLine(QStringLiteral("         Posted Speed Limit: ______")),
        nextLine(QStringLiteral("  Minumum Radar Setting: ______")),
        nextLine(QStringLiteral("  Maximum Radar Setting: ______")),
        nextLine(QStringLiteral("           High Speed Alarm: ______")),
        nextLine(QStringLiteral("         High Speed Cut Off: ______")),
    };
    return sheet;
}

namespace {

void writeLines(PageBuilder& vp, const QList<SetupLine>& lines) {
    // Kept so that the narrower margin of a boxed line can be undone before the next line, which
    // may run the full width.
    const double rightMargin = vp.rightMargin();
    for (const SetupLine& line : lines) {
        if (line.y) {
            vp.setCursorY(*line.y);
        }
        vp.setUnderline(line.underline);
        if (line.besideColumn) {
            // A right margin is measured from the page's right edge. On a page 12240 wide this
            // gives 12240 - 5760 + 60 = 6540, so the text wraps at 5700, 60 short of the outline.
            vp.setRightMargin(vp.pageSize().width() - leftBoxRight + boxInset);
        }
        vp.writeLine(line.text);
        vp.setRightMargin(rightMargin);
    }
    // Settings stay in the builder, so an underlined last line would otherwise carry over into
    // whatever is written next.
    vp.setUnderline(false);
}

}  // namespace

// Returns with nothing drawn when the frame does not begin.
void writeSetupSheet(ReportContext& context, const SetupSheet& sheet) {
    ReportFrame frame(context);
    if (!frame.begin()) {
        return;
    }
    PageBuilder& vp = context.vp;
    frame.drawRules({QLineF(1008, 2016, 11088, 2016), QLineF(1008, 14400, 11088, 14400)});
    // Each box is given by its top-left and bottom-right corners. The trailer box may reach 6480
    // because nothing stands to its right; the two below it stop at 5760, leaving 288 twips before
    // the right-hand boxes.
    frame.drawOutlineBoxes({
        QRectF(QPointF(1008, 2390.4), QPointF(6480, 2793.6)),  // trailer and batch
        QRectF(QPointF(1008, 2880), QPointF(5760, 3888)),      // start and end time
        QRectF(QPointF(1008, 4032), QPointF(5760, 7056)),      // location, direction, zone
        QRectF(QPointF(6048, 2880), QPointF(11088, 3888)),     // start and end date
        QRectF(QPointF(6048, 4032), QPointF(11088, 7056)),     // sign settings
    });

    vp.setCursorY(0);
    vp.setLineSpacingPercent(150);
    // 2016 is also the height of the upper rule drawn above.
    frame.writeTitleBlock(
        {QStringLiteral("Remote Data Collection Site Setup"), context.survey.agency}, 2016);

    frame.startBody();
    vp.setLineSpacingPercent(150);
    vp.setAlignment(TextAlign::Left);
    vp.setTextFont(QStringLiteral("Arial"));
    writeLines(vp, sheet.left);

    // Two columns have to be set before the move, since moving on from the last column opens a new
    // page. The left group is written before this, while its long lines can still use the full
    // width. The first right-hand line has its own y, which puts the start date level with the
    // start time.
    vp.setColumnCount(2);
    vp.moveToNextColumn();
    vp.setTextSize(12);
    vp.setLineSpacingPercent(150);
    writeLines(vp, sheet.right);
    // The column count would otherwise stay at two for the next document.
    vp.setColumnCount(1);

    frame.finish(ReportFrame::RunningLine::FieldSetup);
}

void FieldSetup(ReportContext& context) {
    writeSetupSheet(context, filledInSetupSheet(context.survey.fieldSetup));
}

void FieldSetup2(ReportContext& context) {
    writeSetupSheet(context, blankSetupSheet());
}

}  // namespace vimbel
