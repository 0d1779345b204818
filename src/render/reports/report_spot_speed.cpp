/*
 * Lays out two documents, the study of one survey and the comparison of several, from the same set
 * of helpers for titles, tables, charts and page breaks. The study report reads the survey through
 * the database and hands the computed result on; the layout itself only draws. buildCounted runs
 * each layout once, and again when the page total has to be named. Everything shares the
 * PageBuilder's cursor, margins and text settings, so the order of calls matters: room is made
 * before positions are read, and the running line is set after the body. Blocks that may open a
 * new page carry the survey's identification for its heading.
 */
#include "reports/report_spot_speed.h"

#include "base/no_survey_message.h"
#include "graphs/chart_painter.h"
#include "graphs/heat_scale.h"
#include "graphs/spot_charts.h"
#include "pages/page_builder.h"
#include "reports/report_frame.h"
#include "stats/spot_tables.h"
#include "store/database.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vimbel {

namespace {

// Lengths are in page units of 1440 to the inch: the side margin is three quarters of an inch and
// a curve is three inches high.
constexpr double kMargin = 1080;
constexpr double kChartGap = 216;
constexpr double kCurveHeight = 4320;
constexpr double kBarChartHeight = 3600;
const QColor kHeadingFill(235, 235, 235);
const QColor kTableLines(160, 160, 160);
// An hour of the week the survey did not cover.
const QColor kNotCovered(215, 215, 215);
// The heat map: a weekday's name, its 24 hours, its occurrences.
constexpr double kHeatLabelWidth = 900;
// Eight rows of this height, the hours and seven weekdays, make the grid 3200 high.
constexpr double kHeatCellHeight = 400;
constexpr double kHeatTextSize = 7;

// A text that stands in the running line as it is: the bars there part
// left, centre and right, and "%d" stands for the page number.
QString runningLinePart(QString text) {
    text.replace(u'|', u'/');
    text.replace(QStringLiteral("%d"), QStringLiteral("% d"));
    return text;
}

// Lays out a document twice when it has more than one page: the first pass
// counts the pages, the second names the count in every page's running
// line. Every setting the layout needs is set in build, so both passes lay
// out the same pages.
void buildCounted(PageBuilder& vp, const std::function<void(int pages)>& build) {
    // The build is told 0 while the total is unknown. If that pass ends with 5 pages it runs again
    // with 5; a single page is left as first built.
    build(0);
    if (vp.pageCount() > 1) {
        build(vp.pageCount());
    }
}

// The "%d" is left in the text for the page builder to fill on each page, while the total goes in
// as a plain number: a count of 5 gives "page %d of 5".
QString pagesText(int pages) {
    return pages > 0 ? QStringLiteral("page %d of ") + QString::number(pages)
                     : QStringLiteral("page %d");
}

// The document begun with the study's margins and fonts; false (after the
// beep) when no page can be begun.
bool beginStudy(PageBuilder& vp, const QString& title, const std::function<void()>& beep) {
    // The beep may be an empty function, as the comparison passes it, and calling an empty one
    // would throw.
    if (!beginEvenDocument(vp, title, kMargin)) {
        if (beep) {
            beep();
        }
        return false;
    }
    return true;
}

// The running line stands between one-inch side margins, as on every
// report, so that it prints on Letter and on A4 paper alike.
void endStudy(PageBuilder& vp, const QDate& today, const QString& identification, int pages) {
    // These margins would change the widths of tables and charts, which are measured from the
    // margins in force, so they are set once the body is complete. A second pass begins again with
    // the narrower ones.
    vp.setLeftMargin(1440);
    vp.setRightMargin(1440);
    vp.setRunningLineFont(QStringLiteral("Arial"));
    vp.setRunningLineSize(9);
    vp.setRunningLine(QStringLiteral("Issued:  ") + reportDate(today) + u'|' +
                      runningLinePart(identification) + u'|' + pagesText(pages));
    vp.endDocument();
}

void writeRule(PageBuilder& vp) {
    // The line lies 72 below the cursor, and the text goes on 144 below the line at the left
    // margin, so a rule takes up 216 in all.
    const double y = vp.cursorY() + 72;
    vp.setLineColour(Qt::black);
    vp.setLineWidth(20);
    vp.drawSegment(vp.leftMargin(), y, vp.pageSize().width() - vp.rightMargin(), y);
    vp.setCursorX(vp.leftMargin());
    vp.setCursorY(y + 144);
}

void writeTitle(PageBuilder& vp, const QString& agency, const QString& title) {
    vp.setAlignment(TextAlign::Centre);
    vp.setBold(true);
    // An agency of nothing but spaces counts as none, which avoids a blank line above the title.
    // The text itself is printed untrimmed.
    if (!agency.trimmed().isEmpty()) {
        vp.setTextSize(13);
        vp.writeLine(agency);
    }
    vp.setTextSize(16);
    vp.writeLine(title);
    vp.setBold(false);
    vp.setAlignment(TextAlign::Left);
    writeRule(vp);
}

// Puts the cursor back at the left margin first, since tables and cells may have moved it, and
// leaves size 9 without bold for the text that follows.
void writeSectionTitle(PageBuilder& vp, const QString& title) {
    vp.setCursorX(vp.leftMargin());
    vp.setTextSize(11);
    vp.setBold(true);
    vp.writeLine(title);
    vp.setBold(false);
    vp.setTextSize(9);
}

// A new page opened with the survey's identification and a rule.
void continuationPage(PageBuilder& vp, const QString& identification) {
    // The new page's heading leaves the text at size 10, so whatever comes next has to set its own
    // size.
    vp.newPage();
    vp.setCursorX(vp.leftMargin());
    vp.setCursorY(vp.topMargin());
    vp.setTextSize(10);
    vp.setBold(true);
    vp.writeLine(identification + QStringLiteral(" (continued)"));
    vp.setBold(false);
    writeRule(vp);
}

// Room for a block of this height below the cursor, on a new page if need be.
void makeRoom(PageBuilder& vp, double height, const QString& identification) {
    // A block that exactly reaches the bottom margin stays. A block higher than the page still
    // gets a new page but is not divided.
    if (vp.cursorY() + height > vp.pageSize().height() - vp.bottomMargin()) {
        continuationPage(vp, identification);
    }
}

void placeChart(PageBuilder& vp, double height, const QString& identification,
                const std::function<void(QPainter&, const QRectF&)>& paint) {
    // Comes before the cursor is read, as it may open a new page; a top taken earlier would belong
    // to the page before.
    makeRoom(vp, height, identification);
    const double left = vp.leftMargin();
    const double right = vp.pageSize().width() - vp.rightMargin();
    const double top = vp.cursorY();
    // The picture's pixel size is worked out from the box it will fill, so that both have the same
    // proportions. The box spans the full width between the margins.
    const QSize picture = pictureSizeForBox(QSize(int(right - left), int(height)));
    vp.setPictureBox(left, top, right, top + height);
    vp.placePicture(renderPicture(picture, paint));
    // The cursor is set by hand from the box, so the next block starts kChartGap below it however
    // the picture was placed.
    vp.setCursorX(left);
    vp.setCursorY(top + height + kChartGap);
}

// A table of the study's texts, the first leftColumns columns left, the
// rest right, the header row shaded; flowing on over pages with its header
// repeated.
void writeTable(PageBuilder& vp, const CsvTable& table, const std::vector<double>& widths,
                double textSize = 9, int leftColumns = 1) {
    // The table leaves the cursor under its last row; the gap is added here so that callers need
    // not do so.
    writeShadedTable(vp, table.header, table.rows, widths, leftColumns, textSize);
    vp.setCursorY(vp.cursorY() + kChartGap);
}

// The first column this wide, every other that wide.
void writeTable(PageBuilder& vp, const CsvTable& table, double firstWidth, double otherWidth,
                double textSize = 9) {
    // Passes on two widths however many columns the table has, so it counts on writeShadedTable to
    // carry the second over to the remaining columns.
    writeTable(vp, table, {firstWidth, otherWidth}, textSize);
}

QString dateAndTime(const QString& date, const QString& time) {
    return time.isEmpty() ? date : date + QStringLiteral("  ") + time;
}

// The site and survey heading in two columns, then what the study counted.
void writeSurveyHeading(PageBuilder& vp, const ShownSurvey& survey, const SpotSpeedStudy& study) {
    // The left column's end is noted before moving to the right one, and the text goes on below
    // the lower of the two. A long location that wraps is therefore not overwritten by the notes.
    const HeaderRow& h = survey.header;
    const SummaryRow& s = survey.summary;
    vp.setTextSize(10);
    const double top = vp.cursorY();
    vp.setColumnCount(2);
    // Changing the number of columns may move the cursor, so the top is set again to start the
    // heading where the title ended.
    vp.setCursorY(top);
    vp.writeLine(QStringLiteral("Batch Number: ") + h.batchNumber);
    vp.writeLine(QStringLiteral("Location: ") + h.location);
    vp.writeLine(QStringLiteral("Direction of travel: ") + h.direction);
    vp.writeLine(QStringLiteral("Survey Zone: ") + h.zone);
    double end = vp.cursorY();
    vp.moveToNextColumn();
    vp.writeLine(QStringLiteral("Survey Start: ") + dateAndTime(s.startDate, s.startTime));
    vp.writeLine(QStringLiteral("Survey End: ") + dateAndTime(s.stopDate, s.stopTime));
    vp.writeLine(QStringLiteral("Posted Speed Limit: %1 %2")
                     .arg(QString::number(study.postedLimit), study.unit));
    vp.writeLine(QStringLiteral("Speeds in: ") + study.unit);
    end = std::max(end, vp.cursorY());
    vp.setColumnCount(1);
    vp.setCursorX(vp.leftMargin());
    vp.setCursorY(end + 72);
    vp.setTextSize(9);
    const QStringList notes = studyNotes(study);
    // Starts at the second note; the first is not printed here. A list with one note or none
    // prints nothing.
    for (int i = 1; i < notes.size(); ++i) {
        vp.writeLine(notes[i]);
    }
    writeRule(vp);
}

QString studyIdentification(const ShownSurvey& survey) {
    // Gives a text such as "Spot Speed Study, Batch 12, Main Street". A blank location drops out
    // along with its comma.
    QString id = spotStudyTitle() + QStringLiteral(", Batch ") + survey.header.batchNumber;
    if (!survey.header.location.trimmed().isEmpty()) {
        id += QStringLiteral(", ") + survey.header.location.trimmed();
    }
    return id;
}

// The figures table: a column each for all vehicles, approaching,
// receding and of unknown direction, as the window shows them; under it
// which 85th percentile and pace these are beside the Summary's.
void writeFigures(PageBuilder& vp, const ShownSurvey& survey, const SpotSpeedStudy& study) {
    // No room is made first, because this section directly follows the survey heading on the first
    // page.
    writeSectionTitle(vp, QStringLiteral("Speed Figures"));
    writeTable(vp, studyFiguresTable(study), 3600, 1600);
    vp.setTextSize(9);
    vp.writeLine(measuredFiguresNote(study, survey.summary));
    vp.setCursorY(vp.cursorY() + kChartGap);
}

// The averages over whole days, then each whole day's and the average
// weekday's peak hours.
void writeTrafficVolume(PageBuilder& vp, const SpotSpeedStudy& study, const QString& id) {
    // The 1800 keeps the section's title from standing at the foot of a page with its table on the
    // next.
    makeRoom(vp, 1800, id);
    writeSectionTitle(vp, QStringLiteral("Traffic Volume"));
    writeTable(vp, studyVolumeTable(study), 3600, 1800);
    // Without a whole day there are no peak hours, so a sentence takes the place of the table.
    if (study.volume.days.empty()) {
        vp.writeLine(QStringLiteral("No whole day (00:00 to 24:00) was covered: no peak hours."));
        vp.setCursorY(vp.cursorY() + kChartGap);
        return;
    }
    makeRoom(vp, 1600, id);
    writeSectionTitle(vp, QStringLiteral("Peak Hours"));
    // On paper, captions short enough for the columns; the split in
    // percent approaching / receding, explained under the table.
    CsvTable peaks = studyPeaksTable(study);
    // The captions replace those of the table by position: three, then five for each half of the
    // day, then one, fourteen in all. They must keep the column order of studyPeaksTable, and the
    // widths below are built in the same 3 + 5 + 5 + 1 pattern.
    peaks.header = {QStringLiteral("Date"), QStringLiteral("Day"), QStringLiteral("Volume")};
    for (const QString& half : {QStringLiteral("AM"), QStringLiteral("PM")}) {
        peaks.header << half + QStringLiteral(" peak") << half + QStringLiteral(" volume")
                     << half + QStringLiteral(" PHF") << half + QStringLiteral(" K")
                     << half + QStringLiteral(" split %");
    }
    peaks.header << QStringLiteral("Day split %");
    for (QStringList& row : peaks.rows) {
        // Shortens this one label to suit the narrow first column. It is matched by its exact
        // text, so it must change along with the label in studyPeaksTable. Asking for the value
        // rather than indexing makes an empty row harmless.
        if (row.value(0) == QLatin1String("Average weekday")) {
            row[0] = QStringLiteral("Average");
        }
    }
    std::vector<double> widths = {960, 640, 720};
    for (int half = 0; half < 2; ++half) {
        widths.insert(widths.end(), {600, 720, 520, 560, 1000});
    }
    widths.push_back(1000);
    writeTable(vp, peaks, widths, 8, 2);
    // Takes back the gap that writeTable has just added, so the explanation stands right under its
    // table.
    vp.setCursorY(vp.cursorY() - kChartGap);
    // As an example of the formulas, a peak hour of 400 vehicles with 125 in its busiest quarter
    // has a factor of 400 / 500 = 0.80, and in a day of 4000 vehicles its K is 0.10. An AM peak
    // that starts at 11:45 runs on to 12:45.
    vp.writeLine(QStringLiteral(
        "Peak hour: the 60 minutes starting on a quarter hour with the most vehicles (AM peak "
        "from 00:00 to 11:45, PM peak from 12:00 to 23:45). Peak hour factor: the peak's "
        "volume / (4 x its busiest quarter hour), PHF. K factor: the peak's volume / the day's, K. "
        "Split: approaching / receding, in percent of the vehicles."));
    vp.setCursorY(vp.cursorY() + kChartGap);
}

// One text centred in a cell of the heat map.
void writeInCell(PageBuilder& vp, const QRectF& cell, const QString& text, const QColor& colour) {
    if (text.isEmpty()) {
        return;
    }
    // Centring works between the cursor and the right margin, so the margin is moved to the cell's
    // right edge for this one text. On a page 12240 wide, a cell ending at 5000 needs a margin of
    // 7240. The old margin has to be restored, or everything measured from it later would be too
    // narrow.
    const double rightMargin = vp.rightMargin();
    vp.setRightMargin(vp.pageSize().width() - cell.right());
    vp.setTextColour(colour);
    vp.setAlignment(TextAlign::Centre);
    vp.setCursorX(cell.left());
    vp.setCursorY(cell.top() + (cell.height() - vp.textHeightOf(text)) / 2);
    vp.writeLine(text);
    vp.setAlignment(TextAlign::Left);
    // The text colour goes back to black, not to what it was before the call. The cursor is not
    // restored either, so callers set it themselves.
    vp.setTextColour(Qt::black);
    vp.setRightMargin(rightMargin);
}

// A cell's number: to one decimal under 10, whole from 10 on; none for 0.
QString heatNumber(double value) {
    // 3.24 gives "3.2" and 12.6 gives "13", which keeps the text short enough for a narrow cell.
    // An hour with no such vehicles stays blank.
    if (value <= 0) {
        return {};
    }
    return QString::number(roundedTo(value, value < 10 ? 1 : 0));
}

// The hours of the week on a page of their own: a grid of the seven
// weekdays by the 24 hours, each hour shaded by its vehicles more than 10
// over the limit per week, with the number in it and each weekday's
// occurrences beside its row; the legend; the enforcement hours.
void writeWeekHours(PageBuilder& vp, const SpotSpeedStudy& study, const QString& id) {
    // Opens a new page whatever room is left, so the grid can be drawn below without checking for
    // page breaks.
    continuationPage(vp, id);
    writeSectionTitle(vp, QStringLiteral("Hours of the Week"));
    const WeekHours& week = study.weekHours;
    // The largest value sets the darkest shade. An hour without a value counts as 0, so the
    // maximum is 0 when no hour has one.
    double most = 0;
    for (const WeekHour& cell : week.cells) {
        most = std::max(most, cell.overLimitPlus10PerWeek.value_or(0));
    }
    const double left = vp.leftMargin();
    const double right = vp.pageSize().width() - vp.rightMargin();
    // What is left after a label column on each side is divided by 24. On a page 12240 wide with
    // margins of 1080 that is 10080 - 1800 = 8280, or 345 for each hour.
    const double cellWidth = (right - left - 2 * kHeatLabelWidth) / 24;
    const double gridLeft = left + kHeatLabelWidth;
    const double gridRight = gridLeft + 24 * cellWidth;
    vp.setTextSize(kHeatTextSize);
    double top = vp.cursorY() + 72;
    vp.setBold(true);
    for (int hour = 0; hour < 24; ++hour) {
        // Pads the hour to two digits, so 7 is written as "07".
        writeInCell(vp, QRectF(gridLeft + hour * cellWidth, top, cellWidth, kHeatCellHeight),
                    QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')), Qt::black);
    }
    writeInCell(vp, QRectF(gridRight, top, kHeatLabelWidth, kHeatCellHeight),
                QStringLiteral("Occurrences"), Qt::black);
    vp.setBold(false);
    // From here top is the upper edge of the first weekday's row, which the rows and the text
    // under the grid are measured from.
    top += kHeatCellHeight;
    vp.setLineColour(kTableLines);
    vp.setLineWidth(10);
    for (int day = 0; day < 7; ++day) {
        const double y = top + day * kHeatCellHeight;
        vp.setBold(true);
        vp.setCursorX(left);
        // The height is measured on a sample name while bold is on, so the name stands in the
        // middle of its row as it will be printed.
        vp.setCursorY(y + (kHeatCellHeight - vp.textHeightOf(QStringLiteral("Mon"))) / 2);
        // Qt counts weekdays from 1 for Monday, so row 0 is Monday. The C locale keeps the names
        // English on every machine.
        vp.writeLine(QLocale::c().dayName(day + 1, QLocale::ShortFormat));
        vp.setBold(false);
        for (int hour = 0; hour < 24; ++hour) {
            // The cells run hour by hour from Monday 00:00, so Wednesday 14:00 is 2 * 24 + 14 =
            // 62. The list must hold all 168 hours, as the index is not checked.
            const WeekHour& cell = week.cells[size_t(day * 24 + hour)];
            const QRectF box(gridLeft + hour * cellWidth, y, cellWidth, kHeatCellHeight);
            const double value = cell.overLimitPlus10PerWeek.value_or(0);
            // Shades are relative to this survey's own maximum: 6 in an hour against a largest
            // value of 8 gives 0.75. When the maximum is 0, every hour gets the shade for 0 and
            // nothing is divided by it.
            const HeatShade shade = heatShade(most > 0 ? value / most : 0);
            vp.setBoxFill(BoxFill::Solid);
            // An hour that was covered but had no such vehicle takes the lightest end of the
            // scale, while one not covered is grey. Testing the occurrences, not the value, keeps
            // the two apart, since both have a value of 0.
            vp.setFillColour(cell.occurrences > 0 ? shade.fill : kNotCovered);
            vp.drawBox(box.left(), box.top(), box.right(), box.bottom());
            if (cell.occurrences > 0) {
                writeInCell(vp, box, heatNumber(value), shade.text);
            }
        }
        writeInCell(vp, QRectF(gridRight, y, kHeatLabelWidth, kHeatCellHeight),
                    QString::number(week.weekdayOccurrences[size_t(day)]), Qt::black);
    }
    // The grid's line colour is still set and the last cell has left the cursor at the right, so
    // both are put back before the legend.
    vp.setLineColour(Qt::black);
    vp.setCursorX(left);
    vp.setCursorY(top + 7 * kHeatCellHeight + 144);
    vp.setTextSize(9);
    vp.writeLine(
        QStringLiteral("Shade and number: Over the limit + 10 per week, the vehicles more than 10 "
                       "%1 over the limit in force in that hour, over the times the survey "
                       "covered it; the darker, the more (the darkest %2). Blank: none; grey: an "
                       "hour the survey did not cover. Occurrences: the dates of each weekday "
                       "covered. Hours from 00 (00:00-01:00) to 23.")
            .arg(study.unit, QString::number(roundedTo(most, 1))));
    vp.setCursorY(vp.cursorY() + kChartGap);
    writeSectionTitle(vp, QStringLiteral("Enforcement Hours"));
    // An empty list ends the section with a sentence, without a table that would have a header and
    // no rows.
    if (week.enforcementHours.empty()) {
        vp.writeLine(QStringLiteral("No vehicle more than 10 %1 over the limit: no enforcement "
                                    "hours.")
                         .arg(study.unit));
        return;
    }
    vp.writeLine(
        QStringLiteral("The hours of the week with the most vehicles over the limit + 10 "
                       "per week, the most first."));
    vp.setCursorY(vp.cursorY() + 72);
    // Eleven widths for the table's columns, with the first three columns aligned left and the
    // rest right.
    writeTable(vp, studyEnforcementHoursTable(study),
               {500, 840, 700, 1120, 800, 900, 700, 900, 900, 900, 1000}, 8, 3);
}

void writeStudyBody(PageBuilder& vp, const ShownSurvey& survey, const SpotSpeedStudy& study) {
    const QString id = studyIdentification(survey);
    writeSurveyHeading(vp, survey, study);
    // Writes the heading and one message when there is nothing to chart. The document still has to
    // be ended, which the caller does after this returns.
    if (study.empty()) {
        vp.setTextSize(11);
        vp.writeLine(noVehiclePassesMessage());
        return;
    }
    writeFigures(vp, survey, study);

    // The chart is kept in a named variable because the painting function refers to it and does
    // not copy it, so it has to outlive the placeChart call. The histogram and the hour profile
    // follow the same pattern.
    const CumulativeChart curve = cumulativeChartOf(study);
    placeChart(vp, kCurveHeight, id, [&curve](QPainter& painter, const QRectF& area) {
        paintCumulativeChart(painter, area, curve);
    });
    const ChartModel histogram = speedHistogramOf(study);
    placeChart(vp, kCurveHeight, id, [&histogram](QPainter& painter, const QRectF& area) {
        paintChart(painter, area, histogram);
    });
    const HourProfile hours = hourProfileOf(study);
    placeChart(vp, kBarChartHeight, id, [&hours](QPainter& painter, const QRectF& area) {
        paintHourProfile(painter, area, hours);
    });

    // The day table begins where its title, its header and a row fit.
    makeRoom(vp, 1200, id);
    writeSectionTitle(vp, QStringLiteral("Speeds by Date"));
    writeTable(vp, studyDaysTable(study), 1500, 1430);

    writeTrafficVolume(vp, study, id);
    // Comes last because it opens a new page whatever room is left on the current one.
    writeWeekHours(vp, study, id);
}

}  // namespace

QString spotStudyTitle() {
    return QStringLiteral("Spot Speed Study");
}

QString spotComparisonTitle() {
    return QStringLiteral("Spot Speed Comparison");
}

// A null study gives a document with the title and a message instead of a body. Each path that
// gets past beginStudy ends the document itself, so a new early return needs its own endStudy.
void writeSpotStudyDocument(PageBuilder& vp, const ShownSurvey& survey, const SpotSpeedStudy* study,
                            const QDate& today, const std::function<void()>& beep) {
    buildCounted(vp, [&](int pages) {
        if (!beginStudy(vp, spotStudyTitle(), beep)) {
            return;
        }
        writeTitle(vp, survey.agency, spotStudyTitle());
        if (study == nullptr) {
            vp.setTextSize(11);
            vp.writeLine(noSurveyMessage());
            endStudy(vp, today, spotStudyTitle(), pages);
            return;
        }
        writeStudyBody(vp, survey, *study);
        endStudy(vp, today, spotStudyTitle() + QStringLiteral("  ") + survey.header.batchNumber,
                 pages);
    });
}

// Computes the study only for a selected survey with a batch number; otherwise the database is not
// opened and the page says that there is no survey. The filters, bin width and corrections come
// from the shown survey.
void spotSpeedStudyReport(ReportContext& context) {
    const ShownSurvey& survey = context.survey;
    std::optional<SpotSpeedStudy> study;
    if (survey.selected && !survey.header.batchNumber.isEmpty()) {
        study = computeSpotSpeedStudy(Database::open(context.databasePath),
                                      survey.header.batchNumber, survey.spotStudy.filters,
                                      survey.spotStudy.binWidth, survey.spotStudy.corrections);
    }
    // The pointer refers to the local optional, which stays alive until the document has been
    // written.
    writeSpotStudyDocument(context.vp, survey, study ? &*study : nullptr, context.today,
                           context.beep);
}

void writeComparisonDocument(PageBuilder& vp, const SpotComparison& comparison,
                             const std::vector<ShownSurvey>& surveys, const QString& agency,
                             const QDate& today) {
    // The batches are joined once, outside the passes, for the heading of any page opened by the
    // chart.
    QStringList batches;
    for (const SpotSpeedStudy& study : comparison.studies) {
        batches << study.batchNumber;
    }
    const QString id =
        spotComparisonTitle() + QStringLiteral(", ") + batches.join(QStringLiteral(", "));
    buildCounted(vp, [&](int pages) {
        // Passes an empty function for the beep, so a document that cannot begin ends quietly.
        if (!beginStudy(vp, spotComparisonTitle(), {})) {
            return;
        }
        writeTitle(vp, agency, spotComparisonTitle());
        vp.setTextSize(10);
        for (std::size_t i = 0; i < comparison.studies.size(); ++i) {
            const SpotSpeedStudy& study = comparison.studies[i];
            // The two lists are matched by position, so surveys must be in the order of
            // comparison.studies. If there are fewer surveys, an empty one stands in and its
            // location and times print as blanks.
            const ShownSurvey survey = i < surveys.size() ? surveys[i] : ShownSurvey{};
            const SummaryRow& s = survey.summary;
            // The first study is "Before" and each later one "After", so three studies give one
            // line of the first kind and two of the second.
            vp.writeLine(QStringLiteral("%1 %2: %3, %4 to %5, %6 vehicles, posted limit %7 %8")
                             .arg(i == 0 ? QStringLiteral("Before") : QStringLiteral("After"),
                                  study.batchNumber, survey.header.location,
                                  dateAndTime(s.startDate, s.startTime),
                                  dateAndTime(s.stopDate, s.stopTime),
                                  QString::number(study.all ? study.all->count : 0),
                                  QString::number(study.postedLimit), study.unit));
        }
        // Taking the first study of an empty list would be undefined, so the notes are written
        // only when there is one.
        if (!comparison.studies.empty()) {
            const SpotSpeedStudy& first = comparison.studies.front();
            vp.setTextSize(9);
            vp.writeLine(QStringLiteral("Speeds in %1. ").arg(first.unit) +
                         comparisonLimitText(comparison) + u'.');
            // Asks for the second note by value, which gives an empty text when the list is
            // shorter, where indexing would fail.
            vp.writeLine(studyNotes(first).value(1));
            vp.writeLine(QStringLiteral("Changes are each later survey less %1; the tests are "
                                        "two-sided at 95 % confidence.")
                             .arg(first.batchNumber));
            // As an example of the printed formula, a standard deviation S of 5 over n = 100
            // vehicles gives 5 x sqrt(3.0816 / 200), about 0.62.
            vp.writeLine(
                QStringLiteral("The 85th percentile's test stands on its standard error "
                               "S x sqrt((2 + 1.04^2) / 2n); the mean's interval on "
                               "Welch's t."));
        }
        if (!comparison.warnings.isEmpty()) {
            vp.setTextSize(10);
            vp.setBold(true);
            for (const QString& warning : comparison.warnings) {
                vp.writeLine(QStringLiteral("Warning: ") + warning);
            }
            vp.setBold(false);
        }
        writeRule(vp);
        writeSectionTitle(vp, QStringLiteral("Figures and Changes"));
        // On a page 12240 wide this is 10080, which leaves 6120 beside the first column: 3060 each
        // for two batches. The minimum of 1 guards the division when there are no batches, and a
        // column is not made narrower than 600, which takes effect from eleven batches on.
        const double width = vp.pageSize().width() - 2 * kMargin;
        const double firstWidth = 3960;
        const double other = std::max(
            600.0, (width - firstWidth) / double(std::max<std::size_t>(1, batches.size())));
        writeTable(vp, comparisonTable(comparison), firstWidth, std::floor(other));
        const CumulativeChart curves = cumulativeChartOf(comparison);
        // The identification with all the batches goes on a continued page, while the running line
        // below has just the title.
        placeChart(vp, kCurveHeight, id, [&curves](QPainter& painter, const QRectF& area) {
            paintCumulativeChart(painter, area, curves);
        });
        endStudy(vp, today, spotComparisonTitle(), pages);
    });
}

}  // namespace vimbel
