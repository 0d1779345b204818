// The four survey reports on a survey imported from a real download: what
// stands where on their pages, the traffic-flow table over several pages,
// the graph reports' chart box and legend, and the pages as a PDF.
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/report_flow.h"
#include "reports/report_frame.h"
#include "reports/report_kinds.h"
#include "reports/report_spot_speed.h"
#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "stats/summary.h"
#include "stats/text_limits.h"
#include "store/schema.h"
#include "survey/download_format.h"
#include "survey/import.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

// The example download is imported and read back under this number. The expected texts below spell
// it out as a literal, so a change here has to be made in those rows too.
const QString kBatch = QStringLiteral("031403-A");

// The texts tab 2 shows for the selected survey, as read from its rows,
// and the chart the clipboard holds for it.
struct ShownTexts : ShownSurvey {
    // Null unless a test assigns an image. A null picture plays the part of an empty clipboard in
    // chartBox().
    QImage picture;
};

// Stands in for the chart on the clipboard: it hands out the same picture for whichever report
// asks, so a test decides by survey.picture alone whether a chart is there.
class HeldChart : public ChartSource {
  public:
    explicit HeldChart(QImage picture) : picture_(std::move(picture)) {}
    QImage chartPicture(ReportKind, const ShownSurvey&, const QString&) const override {
        return picture_;
    }

  private:
    QImage picture_;
};

// One line of 12-point Arial, the body text of every report.
double bodyLine() {
    // Measured at run time instead of written as a number, so the expected positions built on it
    // follow the metrics of the font the machine really uses for Arial.
    return QFontMetricsF(pageFont({QStringLiteral("Arial"), 12})).lineSpacing();
}
// The same for the 14-point bold of the title lines. Their line step differs from the body's, so
// the two must not be swapped in an expected position.
double titleLine() {
    return QFontMetricsF(pageFont({QStringLiteral("Arial"), 14, true})).lineSpacing();
}

// Pages count from 1 here and the items are indexed from 0, so page must lie between 1 and the
// page count; the index is not checked. The pointers lead into the document's own items, so they
// have to be used before the document is built again.
std::vector<const Box*> boxes(const Document& document, int page = 1) {
    std::vector<const Box*> found;
    for (const PageItem& item : document.pages[size_t(page - 1)].items) {
        if (const auto* box = std::get_if<Box>(&item)) {
            found.push_back(box);
        }
    }
    return found;
}

// Looks on page 1 only and gives the first box that matches, or null. The x and y differences of a
// corner are added, and each sum must stay below 0.5: a corner off by 0.3 both ways makes 0.6 and
// does not match.
const Box* boxAt(const Document& document, const QRectF& rect) {
    for (const Box* box : boxes(document)) {
        if ((box->rect.topLeft() - rect.topLeft()).manhattanLength() < 0.5 &&
            (box->rect.bottomRight() - rect.bottomRight()).manhattanLength() < 0.5) {
            return box;
        }
    }
    return nullptr;
}

// Keeps the order in which the cells were put on the page. The flow-table tests depend on that
// order, since they pick cells by counting from the front or the back of this list.
std::vector<const TableCell*> cells(const Document& document, int page) {
    std::vector<const TableCell*> found;
    for (const PageItem& item : document.pages[size_t(page - 1)].items) {
        if (const auto* cell = std::get_if<TableCell>(&item)) {
            found.push_back(cell);
        }
    }
    return found;
}

// A text as long as the limit lets it be, of the widest letters in words
// the page can wrap between.
QString atLimit(const TextLimit& limit) {
    // The pattern is repeated far more often than needed and then cut, which gives exactly
    // limit.length characters. For a length of 12 the cut leaves "MWMWM MWMWM " with a space at
    // its end.
    QString text = QStringLiteral("MWMWM ").repeated(limit.length).left(limit.length);
    // A space at the end would print nothing and leave the text one letter short of its limit. It
    // becomes a W, so the length-12 example ends as "MWMWM MWMWMW". An empty text does not get
    // here.
    if (text.endsWith(u' ')) {
        text.back() = u'W';
    }
    return text;
}

// The left and right column of a two-column body between 1-inch margins.
constexpr double kLeft = 1440;
// Also half of the 12240-wide Letter page, which is why the centred texts below are compared with
// 6120 as well.
constexpr double kRight = 6120;

}  // namespace

// Qt Test runs the private slots in the order they are declared, each with the rows of its _data
// twin. They share one imported survey, one database file and one page builder. The survey is
// copied before a test changes it, but the builder's line spacing and the tables in the database
// carry over from test to test.
class ReportsTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the other slots; if a check in it fails, Qt Test runs none of them. The
    // data functions run later than this, so they may use survey_ in their rows.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("vimbel.mdb"));
        const std::optional<ShownSurvey> stored = importExample(path_, QString());
        QVERIFY(stored);
        // Assigns only the ShownSurvey part and leaves picture null, so a report is built without
        // a chart unless a test sets one on its copy.
        static_cast<ShownSurvey&>(survey_) = *stored;
        // Agency and officer are not among the import's inputs. They are set in memory after the
        // reading, and tests that start from an empty ShownTexts do without them.
        survey_.agency = QStringLiteral("Springfield Police Department");
        survey_.officer = QStringLiteral("Sgt. R. Alvarez");
        // The survey starts on 03/14/03 at 10:15 PM and lasts 1 day, 3 hours and 5 minutes, which
        // ends it at 1:20 AM on the 16th. The date shows that the stop was carried over two
        // midnights.
        QCOMPARE(survey_.summary.stopDate, QStringLiteral("03/16/03"));
    }

    void summaryTitleBlock() {
        const Document& d = build(ReportKind::ReportSummary, survey_);
        QCOMPARE(d.pageCount(), 1);
        const auto agency = findText(d, survey_.agency);
        const auto title = findText(d, QStringLiteral("Single Survey Summary"));
        QVERIFY(agency && title);
        // 1008 is 0.7 of an inch at 1440 units to the inch. The title lines of the graph reports
        // are reckoned from the same height.
        QCOMPARE(agency->box.top(), 1008.0);
        QVERIFY(title->box.top() > agency->box.top());
        QVERIFY(title->style.bold && title->style.family == QLatin1String("Arial"));
        QCOMPARE(title->style.pointSize, 14.0);
        QVERIFY(qAbs(title->box.center().x() - 6120) < 0.5);
        // The date comes from the fixed day that build() passes in, not from the clock, so the
        // expected text holds on whatever day the test runs.
        QVERIFY(findText(d, QStringLiteral("Issued:  Mar 07 , 2003")));
        QVERIFY(findText(d, QStringLiteral(" page1")));
        // The wide band drawn across the page behind "Settings", and the box that starts at the
        // height of the batch number. Both are checked by their corners, so a box moved by a line
        // or widened is noticed.
        QVERIFY(boxAt(d, QRectF(QPointF(1008, 4104), QPointF(11088, 4392))));
        QVERIFY(boxAt(d, QRectF(QPointF(1008, 2448), QPointF(4608, 2736))));
    }

    void summaryLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("x");  // a negative x: centred on the page
        // A y of 0 has a meaning of its own: the text must not be found on the page at all.
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("style");  // b bold, u underlined, a number: the size
        // The lines of a group follow each other at 120 percent of the body line. The first stands
        // at the group's own y, so the third, such as "Number Receeding", is expected at 7776 + 2
        // * l.
        const double l = bodyLine() * 1.2;
        QTest::newRow("survey time")
            << "Total Survey Time: 1 Days, 3 Hrs, 05 Min" << -1.0 << 3600.0 << "";
        QTest::newRow("settings band") << "Settings" << -1.0 << 4104.0 << "";
        QTest::newRow("radar heading") << "Radar/Sign Settings" << -1.0 << 5472.0 << "u";
        QTest::newRow("vehicles") << "Vehicles" << -1.0 << 7200.0 << "bu";
        QTest::newRow("batch") << "Batch Number: 031403-A" << kLeft << 2448.0 << "";
        QTest::newRow("end date") << " Survey End Date: 03/16/03" << kLeft << 2880 + l << "";
        QTest::newRow("zone") << "Survey Zone: Parks & Rec" << kLeft << 4752 + l << "";
        QTest::newRow("minimum") << "Minumum Radar Setting: 5  MPH" << kLeft << 5904.0 << "";
        QTest::newRow("receding") << "    Number Receeding: 3" << kLeft << 7776 + 2 * l << "";
        QTest::newRow("speed") << "Speed" << kLeft << 9792.0 << "bu";
        QTest::newRow("posted") << "        Posted Speed Limit: 035  MPH" << kLeft << 9792 + l
                                << "";
        QTest::newRow("violators")
            << " Violator Average Speed: 40.7  MPH" << kLeft << 9792 + 7 * l << "";
        QTest::newRow("officer") << "Survey Issued By: Sgt. R. Alvarez" << kLeft << 13248.0 << "";
        QTest::newRow("signature line") << QString(29, u'_') << kLeft << 13824.0 << "";
        QTest::newRow("signature") << QString(45, u' ') + "(Signature)" << kLeft << 14112.0 << "6";
        QTest::newRow("start time") << "Survey Start Time: 10:15 PM" << kRight << 2880.0 << "";
        QTest::newRow("direction") << "Direction of travel: South East" << kRight << 5112.0 << "";
        QTest::newRow("cut off") << "High Speed Cut Off: 040 MPH" << kRight << 5904 + l << "";
        QTest::newRow("percentile")
            << "            85th Percentile: 40" << kRight << 7776 + 4 * l << "";
        QTest::newRow("band heading") << "MPH Over Speed Limit" << kRight << 0.0 << "";
        QTest::newRow("bands heading") << "MPH Over Posted Speed" << kRight << 9792.0 << "bu";
        QTest::newRow("second band") << " 6 - 10  MPH: 2" << kRight << 9792 + 2 * l << "";
        QTest::newRow("last band") << "Over 25  MPH: 0" << kRight << 9792 + 6 * l << "";
    }
    // Checks one text for its words, page, place and style. The report is built anew for each row,
    // from 100 percent spacing, so no row depends on the one before it.
    void summaryLines() {
        QFETCH(QString, text);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, style);
        const Document& d = build(ReportKind::ReportSummary, survey_);
        const auto found = findText(d, text);
        if (y == 0) {
            // A caption of the window, not of the page.
            QVERIFY(!found);
            return;
        }
        // The found text is compared in full, because the leading spaces that line up the labels
        // are part of what the report must print.
        QVERIFY2(found && found->text == text, qPrintable(text));
        QCOMPARE(found->page, 1);
        if (x < 0) {
            QVERIFY(qAbs(found->box.center().x() - 6120) < 0.5);
        } else {
            // The left edge is a given number and is compared directly. The top is often a sum of
            // font line steps, so it gets half a unit of tolerance below.
            QCOMPARE(found->box.left(), x);
        }
        QVERIFY2(qAbs(found->box.top() - y) < 0.5, qPrintable(QString::number(found->box.top())));
        QCOMPARE(found->style.family, QStringLiteral("Arial"));
        QCOMPARE(found->style.bold, style.contains(u'b'));
        QCOMPARE(found->style.underline, style.contains(u'u'));
        // A style such as "6" converts to 6 and is taken as the size. Styles such as "b", "bu" or
        // an empty one convert to 0, which stands for the 12 points of the body.
        QCOMPARE(found->style.pointSize, style.toDouble() > 0 ? style.toDouble() : 12.0);
    }

    // Only the exact text "MPH" gives bands five wide. Whatever else stands in the rows, "mph" and
    // an empty unit included, gets bands ten wide labelled KPH, while the heading repeats the unit
    // as it was given.
    void bandLabelsByUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("MPH") << "MPH"
                             << QStringList{"MPH Over Posted Speed", "  1 - 5  MPH: 1",
                                            "Over 25  MPH: 0", "Minumum Radar Setting: 5  MPH"};
        // The counts are those of the MPH row: 1 in the first band and 2 in the second ("6 - 10
        // MPH: 2" in summaryLines). Changing the unit of a stored survey changes the labels; the
        // vehicles are not binned again.
        QTest::newRow("KPH") << "KPH"
                             << QStringList{"KPH Over Posted Speed",
                                            "    1 - 10  KPH: 1",
                                            "  11 - 20  KPH: 2",
                                            " Over 50  KPH: 0",
                                            "Maximum Radar Setting: 200  KPH",
                                            "  High Speed Alarm: 045 KPH"};
        QTest::newRow("lower case")
            << "mph" << QStringList{"mph Over Posted Speed", "    1 - 10  KPH: 1"};
        // With no unit the heading begins with the space that would have followed it, and the
        // radar setting keeps the two spaces that would have stood before it.
        QTest::newRow("empty") << ""
                               << QStringList{" Over Posted Speed", "    1 - 10  KPH: 1",
                                              "Minumum Radar Setting: 5  "};
    }
    void bandLabelsByUnit() {
        QFETCH(QString, unit);
        QFETCH(QStringList, texts);
        // A copy, so the changed unit does not reach the tests that use survey_ afterwards.
        ShownTexts survey = survey_;
        survey.header.radarMode = unit;
        const Document& d = build(ReportKind::ReportSummary, survey);
        for (const QString& text : texts) {
            const auto found = findText(d, text);
            QVERIFY2(found && found->text == text, qPrintable(text));
        }
    }

    // Every row whose text wraps in its column grows to its lines: the
    // header, one in the middle and the last alike; a row that fits keeps
    // one line's height.
    void wrappedTableRowsGrow() {
        // A builder of its own, so the unfinished table worked on here leaves no trace in the
        // shared vp_.
        PageBuilder vp;
        setDefaultStyle(vp);
        vp.beginTable();
        const QString longText = QStringLiteral("a text far too long for its narrow column");
        // The heading is row 0 and the body rows count from 1. The long text stands in the second
        // column of the heading and in the first column of rows 2 and 4, so both columns are
        // tried.
        vp.addTableRows(QStringLiteral("<900|>900"), QStringLiteral("Column|") + longText,
                        {{QStringLiteral("short"), QStringLiteral("1")},
                         {longText, QStringLiteral("2")},
                         {QStringLiteral("x"), QStringLiteral("3")},
                         {longText, QStringLiteral("4")}});
        // Taken before fitWrappedRows(), as the measure for both outcomes: wrapped rows must
        // exceed twice this height, and the rows that fit must still have exactly this height
        // afterwards.
        const double oneLine = vp.rowHeight(1);
        fitWrappedRows(vp);
        for (int row : {0, 2, 4}) {
            QVERIFY2(vp.rowHeight(row) > 2 * oneLine, qPrintable(QString::number(row)));
        }
        QCOMPARE(vp.rowHeight(1), oneLine);
        QCOMPARE(vp.rowHeight(3), oneLine);
        vp.finishTable();
    }

    // A location longer than its column wraps inside it and pushes the zone
    // down, set smaller where it must be, so the zone still ends above the
    // centred "Radar/Sign Settings"; the next group keeps its own y.
    void longLocationWrapsInItsColumn() {
        ShownTexts survey = survey_;
        survey.header.location = QStringLiteral(
            "Northbound frontage road of the interstate between the grain "
            "elevator and the county fairground entrance");
        const Document& d = build(ReportKind::ReportSummary, survey);
        QCOMPARE(d.pageCount(), 1);
        const auto first = findTextContaining(d, QStringLiteral("Survey Location: Northbound"));
        const auto zone = findText(d, QStringLiteral("Survey Zone: Parks & Rec"));
        const auto next = findText(d, QStringLiteral("Minumum Radar Setting: 5  MPH"));
        const auto heading = findText(d, QStringLiteral("Radar/Sign Settings"));
        QVERIFY(first && zone && next && heading);
        // The first line keeps the group's y of 4752 and the next group stays at 5904 however long
        // the location is. The added lines therefore have to find room between these two heights.
        QCOMPARE(first->box.top(), 4752.0);
        QCOMPARE(next->box.top(), 5904.0);
        QVERIFY(zone->box.bottom() <= heading->box.top());
        const auto texts = placedTexts(d);
        std::vector<PlacedText> pieces;
        // Collects what was printed in the left column from the group's top down to the zone,
        // which are the lines the location was broken into. The zone itself is left out by the
        // strict comparison with its top.
        std::copy_if(texts.begin(), texts.end(), std::back_inserter(pieces),
                     [&](const PlacedText& t) {
                         return t.box.left() == kLeft && t.box.top() >= 4752 &&
                                t.box.top() < zone->box.top();
                     });
        QVERIFY(pieces.size() >= 2);
        QString joined;
        for (const PlacedText& piece : pieces) {
            // A line must end a column gap before the right column begins, or it would run into
            // the texts beside it.
            QVERIFY(piece.box.right() <= kRight - PageBuilder::columnGap);
            joined += piece.text + u' ';
        }
        // Joins the lines with a space where they were broken and compares the whole, so a word
        // that was dropped, printed twice or put in the wrong order fails the test.
        QCOMPARE(joined.simplified(), QStringLiteral("Survey Location: ") + survey.header.location);
        // The zone starts where the last line of the location ends. This ties its place to the
        // number of lines rather than to a fixed y.
        QVERIFY(qAbs(zone->box.top() - pieces.back().box.bottom()) < 0.5);
    }

    // Long names and places wrap or shrink inside their own room: the page
    // stays one page, no two texts stand over each other, and every word
    // is printed.
    void longTextsKeepOneCleanPage_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spacing");  // what the previous document left
        const QString agency = QStringLiteral(
            "Department of Public Works and Transportation, Traffic Engineering and Speed "
            "Control Division, East.");
        const QString officer = QStringLiteral(
            "Senior Traffic Engineering Technician Maximiliano Bartholomew "
            "Fitzgerald-Worthington III, Unit 17 NE");
        const QString location = QStringLiteral("Northbound frontage rd at the county fairgrounds");
        // The sizes are checked so that a later edit to the wording does not quietly make these
        // samples shorter or longer than the rows are meant to try.
        QCOMPARE(agency.size(), 100);
        QCOMPARE(officer.size(), 100);
        QCOMPARE(location.size(), 48);
        const QString zone = QStringLiteral("School zone, flashing beacon 7 to 9 AM and 2 to 4 PM");
        const QString direction = QStringLiteral("North West toward the fairgrounds");
        for (ReportKind kind : {ReportKind::ReportSummary, ReportKind::Percent85Graph,
                                ReportKind::SpeedComparison, ReportKind::Report15min}) {
            const QByteArray k = reportTitle(kind).toLatin1() + ": ";
            QTest::newRow(k + "agency") << kind << "agency" << agency << 120;
            // The same text with 150 percent spacing left behind. The title block takes over the
            // spacing it finds, so the agency's lines need more height here than at 120.
            QTest::newRow(k + "agency after a setup sheet") << kind << "agency" << agency << 150;
            QTest::newRow(k + "location") << kind << "Location" << location << 120;
            QTest::newRow(k + "zone") << kind << "Zone" << zone << 120;
            // The quarter-hour report gets no direction row here, nor in the loop at the limits
            // below.
            if (kind != ReportKind::Report15min) {
                QTest::newRow(k + "direction") << kind << "Direction" << direction << 120;
            }
        }
        QTest::newRow("summary: officer")
            << ReportKind::ReportSummary << "officer" << officer << 120;
        // The five texts travel as one string and are split at "|" again in the test. None of them
        // may contain that sign, and their order must match the list of fields there.
        QTest::newRow("summary: all at once")
            << ReportKind::ReportSummary << "all"
            << QStringList{agency, officer, location, zone, direction}.join(u'|') << 150;
        // Every text as long as its limit lets it be prints whole on one page.
        for (ReportKind kind : {ReportKind::ReportSummary, ReportKind::Percent85Graph,
                                ReportKind::SpeedComparison, ReportKind::Report15min}) {
            const QByteArray k = reportTitle(kind).toLatin1() + ": at the limit, ";
            QTest::newRow(k + "agency") << kind << "agency" << atLimit(kAgencyLimit) << 150;
            QTest::newRow(k + "location") << kind << "Location" << atLimit(kLocationLimit) << 120;
            QTest::newRow(k + "zone") << kind << "Zone" << atLimit(kZoneLimit) << 120;
            if (kind != ReportKind::Report15min) {
                QTest::newRow(k + "direction")
                    << kind << "Direction" << atLimit(kDirectionLimit) << 120;
            }
        }
        QTest::newRow("summary: at the limit, officer")
            << ReportKind::ReportSummary << "officer" << atLimit(kOfficerLimit) << 120;
        QTest::newRow("summary: at the limit, all at once")
            << ReportKind::ReportSummary << "all"
            << QStringList{atLimit(kAgencyLimit), atLimit(kOfficerLimit), atLimit(kLocationLimit),
                           atLimit(kZoneLimit), atLimit(kDirectionLimit)}
                   .join(u'|')
            << 150;
    }
    // Puts the row's texts into a copy of the survey, builds the report with the spacing an
    // earlier document would have left, and then checks the runs of the first page for margins,
    // overlaps and missing words.
    void longTextsKeepOneCleanPage() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, spacing);
        ShownTexts survey = survey_;
        const QStringList texts = text.split(u'|');
        // Fields and texts are walked side by side. A single field goes with the single piece the
        // split gives; "all" needs its five names in the order in which the data rows joined their
        // texts.
        const QStringList fields =
            field == QLatin1String("all")
                ? QStringList{"agency", "officer", "Location", "Zone", "Direction"}
                : QStringList{field};
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i] == QLatin1String("agency")) {
                survey.agency = texts[i];
            } else if (fields[i] == QLatin1String("officer")) {
                survey.officer = texts[i];
            } else {
                // Other names are looked up among the header's columns, and the text is written
                // through the column's member pointer. A name has to be spelled just as the
                // column's is, capitals included; one that matches nothing changes no field.
                for (const RowColumn<HeaderRow>& column : headerColumns()) {
                    if (fields[i] == QLatin1String(column.name)) {
                        survey.header.*column.member = texts[i];
                    }
                }
            }
        }
        // Set before build(), which is told below not to start fresh. With its default it would
        // set the spacing back to 100 and the row's value would have no effect.
        vp_.setLineSpacingPercent(spacing);
        const Document& d = build(kind, survey, false);
        // The quarter-hour report may take more pages for its table. Its heading stands on the
        // first page, and that is the page looked at below.
        if (kind != ReportKind::Report15min) {
            QCOMPARE(d.pageCount(), 1);
        }
        std::vector<const TextRun*> runs;
        QString printed;
        for (const PageItem& item : d.pages.front().items) {
            if (const auto* run = std::get_if<TextRun>(&item)) {
                runs.push_back(run);
                // The space keeps the last word of one run from joining the first of the next,
                // which could make up a word that was not printed.
                printed += run->text + u' ';
            }
        }
        for (std::size_t a = 0; a < runs.size(); ++a) {
            // Inside the half-inch margins, the narrowest any report uses.
            QVERIFY2(runs[a]->box.left() >= 720 - 0.5 && runs[a]->box.right() <= 11520 + 0.5,
                     qPrintable(runs[a]->text));
            // Starts after a, so each pair is compared once and a run is not compared with itself.
            for (std::size_t b = a + 1; b < runs.size(); ++b) {
                const QRectF both = runs[a]->box.intersected(runs[b]->box);
                // Two boxes may touch, or overlap by a sliver below half a unit in one direction,
                // since lines set directly under each other share an edge. An overlap counts only
                // when it is wide and high at once.
                QVERIFY2(
                    both.width() < 0.5 || both.height() < 0.5,
                    qPrintable(
                        QStringLiteral("\"%1\" over \"%2\"").arg(runs[a]->text, runs[b]->text)));
            }
        }
        for (const QString& shown : texts) {
            // Searched word by word because a wrapped text is spread over several runs. A word
            // that was itself broken in two would not be found.
            for (const QString& word : shown.split(u' ')) {
                QVERIFY2(printed.contains(word), qPrintable(word));
            }
        }
    }

    // The field setup panel's texts at their limits: the filled-in sheet
    // stays one page, every word printed, no text over another or across
    // a box's outline.
    void setupSheetAtTheLimitsIsClean() {
        // Starts from an empty survey: apart from the agency, the sheet is filled from the setup
        // inputs alone, without anything taken from the imported survey.
        ShownTexts survey;
        FieldSetupInputs& in = survey.fieldSetup;
        in.startDate = atLimit(kSetupDateLimit);
        in.startTime = atLimit(kSetupTimeLimit);
        in.trailerId = atLimit(kSetupTrailerLimit);
        in.batchCode = atLimit(kSetupBatchLimit);
        in.location = atLimit(kSetupLocationLimit);
        in.direction = atLimit(kSetupDirectionLimit);
        in.zone = atLimit(kSetupZoneLimit);
        in.postedLimit = atLimit(kSetupLimitLimit);
        in.minimumRadar = atLimit(kSetupMinimumLimit);
        in.maximumRadar = atLimit(kSetupMaximumLimit);
        in.cutOff = atLimit(kSetupCutoffLimit);
        in.alarm = atLimit(kSetupAlarmLimit);
        in.performedBy = atLimit(kSetupNameLimit);
        survey.agency = atLimit(kAgencyLimit);
        const Document& d = build(ReportKind::FieldSetup, survey);
        QCOMPARE(d.pageCount(), 1);
        std::vector<const TextRun*> runs;
        QString printed;
        for (const PageItem& item : d.pages.front().items) {
            if (const auto* run = std::get_if<TextRun>(&item)) {
                runs.push_back(run);
                printed += run->text + u' ';
            }
        }
        for (std::size_t a = 0; a < runs.size(); ++a) {
            for (std::size_t b = a + 1; b < runs.size(); ++b) {
                const QRectF both = runs[a]->box.intersected(runs[b]->box);
                QVERIFY2(both.width() < 0.5 || both.height() < 0.5,
                         qPrintable(runs[a]->text + " over " + runs[b]->text));
            }
            for (const Box* box : boxes(d)) {
                // The box is drawn in by half a unit for the question whether the text reaches
                // inside, and let out by the same for whether the text lies wholly within. A text
                // that merely touches the outline passes both ways. In a box from 1000 to 2000, a
                // text from 1900 to 2100 reaches inside without being contained, so it counts as
                // across.
                const QRectF inner = box->rect.adjusted(0.5, 0.5, -0.5, -0.5);
                const bool across =
                    inner.intersects(runs[a]->box) &&
                    !box->rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(runs[a]->box);
                QVERIFY2(!across, qPrintable(runs[a]->text));
            }
        }
        for (const QString& input :
             {in.startDate, in.startTime, in.trailerId, in.batchCode, in.location, in.direction,
              in.zone, in.postedLimit, in.minimumRadar, in.maximumRadar, in.cutOff, in.alarm,
              in.performedBy}) {
            for (const QString& word : input.split(u' ')) {
                QVERIFY2(printed.contains(word), qPrintable(input));
            }
        }
    }

    void titleBlockKeepsThePreviousSpacing_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("line");
        // Both texts of this row are title lines, so their step is measured with the title font.
        // The row below compares two body lines and uses the body font.
        QTest::newRow("summary") << ReportKind::ReportSummary << survey_.agency
                                 << "Single Survey Summary" << titleLine();
        QTest::newRow("hour flow heading") << ReportKind::ReportHour << "Batch Number: 031403-A"
                                           << "Survey Zone: Parks & Rec" << bodyLine();
    }
    void titleBlockKeepsThePreviousSpacing() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, line);
        fillBreakdown(false);
        // A field setup sheet went before: it left 150 percent spacing.
        vp_.beginDocument();
        vp_.setLineSpacingPercent(150);
        vp_.writeLine(QStringLiteral("Field Setup"));
        vp_.endDocument();
        const Document& d = build(kind, survey_, false);
        const auto a = findText(d, first);
        const auto b = findText(d, second);
        QVERIFY(a && b);
        // The distance between the tops of two lines that follow each other is one line step, so
        // it shows the spacing in force: one and a half times the font's line height here.
        QVERIFY2(qAbs(b->box.top() - a->box.top() - 1.5 * line) < 0.5,
                 qPrintable(QString::number(b->box.top() - a->box.top())));
    }

    void flowReportHeading_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("15 minutes") << ReportKind::Report15min << "Survey Volume (15 min Bins)"
                                    << QStringList{"Date", "Time", "Count", "Hour Total"};
        QTest::newRow("hours") << ReportKind::ReportHour << "Survey Volume (Hour Bins)"
                               << QStringList{"Date", "Time", "Hour Count", "Survey Total"};
    }
    void flowReportHeading() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, headings);
        // The bins in the database have to fit the report's kind: quarter hours for the 15-minute
        // report, whole hours for the other.
        fillBreakdown(kind == ReportKind::Report15min);
        const Document& d = build(kind, survey_);
        QVERIFY(findText(d, title));
        // Centred between the 1-inch left and the default half-inch right margin.
        QVERIFY(qAbs(findText(d, title)->box.center().x() - 6480) < 0.5);
        const QList<std::tuple<QString, double, double>> lines = {
            {"Survey Location: Elm Street", 1440, 3024},
            {"Batch Number: 031403-A", 1440, 2448},
            {"Survey Start Date: 03/14/03", 6480, 2448},
            {" Survey End Date: 03/16/03", 6480, 2448 + bodyLine()},
        };
        for (const auto& [text, x, y] : lines) {
            const auto found = findText(d, text);
            QVERIFY2(found && found->page == 1, qPrintable(text));
            QCOMPARE(found->box.left(), x);
            QVERIFY2(qAbs(found->box.top() - y) < 0.5, qPrintable(text));
        }
        // The heading row is put down first, so the first four cells of the page are its columns
        // from left to right.
        const auto page1 = cells(d, 1);
        QVERIFY(page1.size() >= 4);
        const double widths[] = {1500, 2000, 1000, 1000};
        // The widths are added up as the loop goes, which puts the columns at 2880, 4380, 6380 and
        // 7380 and the table's right edge at 8380.
        double left = 2880;
        for (int c = 0; c < 4; ++c) {
            const TableCell* cell = page1[size_t(c)];
            QCOMPARE(cell->text, headings[c]);
            QCOMPARE(cell->box.left(), left);
            QCOMPARE(cell->box.width(), widths[c]);
            QCOMPARE(cell->box.top(), 4320.0);
            // A little over two body lines, so that a heading broken into two lines still fits
            // inside its cell.
            QCOMPARE(cell->box.height(), 2.1 * bodyLine());
            QCOMPARE(cell->background, QColor(255, 255, 0));
            QVERIFY(cell->style.bold);
            QVERIFY(qAbs(cell->textBox.center().x() - cell->box.center().x()) < 0.5);
            // A heading wider than its column is broken into lines inside it.
            QVERIFY(cell->box.contains(cell->textBox));
            QCOMPARE(cell->lineColour, QColor(190, 190, 190));
            left += widths[c];
        }
    }

    // Walks through the pages to see that the column headings return on each, that no row goes
    // below the bottom margin, and that the rows counted over all pages match what the database
    // table gave. Then it looks closely at the grand total and at one subtotal row.
    void quarterHourTableFlowsOntoMorePages() {
        const std::vector<BreakdownRow> rows = fillBreakdown(true);
        const Document& d = build(ReportKind::Report15min, survey_);
        QVERIFY(d.pageCount() >= 2);
        int bodyRows = 0;
        for (int page = 1; page <= d.pageCount(); ++page) {
            const auto texts = placedTexts(d, page);
            QVERIFY(std::any_of(texts.begin(), texts.end(), [page](const PlacedText& t) {
                return t.text == QStringLiteral(" page%1").arg(page);
            }));
            const auto row = cells(d, page);
            QCOMPARE(row.front()->text, QStringLiteral("Date"));
            // The table starts below the survey's heading on page 1. On later pages that heading
            // is missing, so the table moves up to the top margin.
            QCOMPARE(row.front()->box.top(), page == 1 ? 4320.0 : 1008.0);
            // 14400 is the page height of 15840 less one inch.
            QVERIFY(row.back()->box.bottom() <= 14400);
            // Four cells make a row, less one for the column headings. On the last page the
            // whole-number division drops the three cells of the grand total: 4 + 40 + 3 = 47
            // cells give 11 - 1 = 10 body rows, and the check after the loop adds the total back
            // as one.
            bodyRows += int(row.size()) / 4 - 1;
            // The heading stands on the first page only.
            QCOMPARE(std::any_of(texts.begin(), texts.end(),
                                 [](const PlacedText& t) { return t.text.startsWith("Batch"); }),
                     page == 1);
        }
        // The grand-total row has three cells, every other four.
        QCOMPARE(bodyRows + 1, int(rows.size()));
        QVERIFY(!rows.empty() && rows.back().cTime.isEmpty());

        const auto last = cells(d, d.pageCount());
        // Counted from the back, the grand-total row holds the number, the label and the empty
        // date cell, in that order.
        const TableCell* label = last[last.size() - 2];
        const TableCell* total = last.back();
        QCOMPARE(label->text, QStringLiteral("Total Veh Surveyed = "));
        QCOMPARE(label->box.left(), 2880.0 + 1500);
        // The label takes the place of the time and count columns, 2000 + 1000 wide, and starts
        // where the time column does, 1500 to the right of the table's edge.
        QCOMPARE(label->box.width(), 3000.0);
        QVERIFY(qAbs(label->textBox.right() - (label->box.right() - 60)) < 0.5);
        QCOMPARE(total->text, survey_.summary.totalVehicles);
        QVERIFY(qAbs(total->textBox.center().x() - total->box.center().x()) < 0.5);
        QVERIFY(!last[last.size() - 3]->background.isValid());  // the empty date cell

        // A subtotal row: yellow from the time to the total, the date not.
        const auto page1 = cells(d, 1);
        const auto mark = std::find_if(page1.begin(), page1.end(),
                                       [](const TableCell* c) { return c->text == "----"; });
        QVERIFY(mark != page1.end());
        // The cells around the mark are reached by stepping through the list: one back is the
        // time, two back the date, and one ahead the hour total of the same row.
        QCOMPARE((*(mark - 1))->text, QString(20, u'-'));
        QCOMPARE((*(mark - 1))->background, QColor(255, 255, 0));
        QCOMPARE((*(mark + 1))->background, QColor(255, 255, 0));
        QVERIFY(!(*(mark - 2))->background.isValid());
    }

    // The table itself, past the 32767 rows a 16-bit count would hold. (The
    // report prints only a table built for its survey, so the rows are
    // handed to the table directly.)
    void flowTableServesAnyNumberOfRows() {
        std::vector<QStringList> rows;
        for (int i = 0; i < 32800; ++i) {
            rows.push_back({QString(), QStringLiteral("10:15 AM"), QString::number(i), QString()});
        }
        // The empty time makes this row the grand total, which is printed with three cells instead
        // of four.
        rows.push_back({QString(), QString(), QString(), QStringLiteral("32800")});
        vp_.beginDocument();
        writeFlowTable(vp_, quarterHourTexts().columnHeadings, std::move(rows));
        vp_.endDocument();
        const Document& d = vp_.document();
        const auto last = cells(d, d.pageCount());
        QCOMPARE(last.back()->text, QStringLiteral("32800"));
        // Behind this cell come the empty total of its own row and the three cells of the grand
        // total, which makes it the fifth from the end. It holds the count of the last body row, i
        // = 32799.
        QCOMPARE(last[last.size() - 5]->text, QStringLiteral("32799"));
    }

    void unreadableFlowRowsEndThePage_data() {
        // "sqlite" is a mark for the test and not a file's content: it asks for a real database
        // that has a Header table but no Breakdown.
        QTest::addColumn<QString>("content");  // empty: no file
        QTest::newRow("no database") << "";
        QTest::newRow("not a database") << "LOC CODE: 51120 START DATE: 03 /14 /03";
        QTest::newRow("no Breakdown table") << "sqlite";
    }
    // The heading is printed from the survey in memory and only the rows are read from the given
    // path. That is why the page is expected with its heading and running line, and with a message
    // where the table would stand.
    void unreadableFlowRowsEndThePage() {
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        if (content == QLatin1String("sqlite")) {
            Database db = Database::create(path);
            Statement(db, QStringLiteral("CREATE TABLE Header (Batch_Number TEXT)")).run();
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed, and so written out, when it goes out of scope at the end of this
            // branch, before the report tries to read it.
            file.write(content.toLatin1().repeated(40));
        }
        const Document& d = build(ReportKind::ReportHour, survey_, true, path);
        QCOMPARE(d.pageCount(), 1);
        QVERIFY(findText(d, QStringLiteral("Batch Number: 031403-A")));
        const auto told = findTextContaining(d, QStringLiteral("could not be read"));
        QVERIFY(told);
        // 4320 is where the table starts on a first page, so the message stands in its place and
        // not over the heading.
        QVERIFY(told->box.top() >= 4320);
        QVERIFY(findText(d, QStringLiteral(" page1")));
        QVERIFY(cells(d, 1).empty());
    }

    void graphReportLines_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Two line steps are needed: the long left column is set in single lines, while the texts
        // above it and the right column step by 120 percent.
        const double single = bodyLine();
        const double l = bodyLine() * 1.2;
        for (ReportKind kind : {ReportKind::Percent85Graph, ReportKind::SpeedComparison}) {
            const QByteArray k = kind == ReportKind::Percent85Graph ? "85th: " : "comparison: ";
            // Starts a row with its name and kind and returns it, so that the calls below can
            // stream the text and the place into the same row.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(k + name) << kind;
            };
            row("batch") << "  Batch Number: 031403-A" << kLeft << 2088.0;
            row("location") << "Survey Location: Elm Street" << kLeft << 2664.0;
            row("zone") << "Survey Zone: Parks & Rec       Direction of travel: South East" << kLeft
                        << 2664 + l;
            row("posted") << "          Posted Speed Limit: 035  MPH" << kLeft << 3600.0;
            row("pace high") << "            Pace High Speed: 39.0 MPH" << kLeft
                             << 3600 + 6 * single;
            row("directions") << "Approaching: 6  Receeding: 3" << kLeft << 3600 + 12 * single;
            row("unknown") << "           Number Unknown: 1" << kLeft << 3600 + 13 * single;
            row("start date") << "Survey Start Date: 03/14/03" << kRight << 3600.0;
            row("survey time") << "Total Survey Time: 1 Days, 3 Hrs, 05 Min" << kRight
                               << 3600 + 4 * l;
            row("settings") << "Radar/Sign Settings" << kRight << 5760.0;
            row("minimum") << "Minumum Radar Setting: 5  MPH" << kRight << 5760 + l;
            row("alarm") << "         High Speed Alarm: 045 MPH" << kRight << 5760 + 3 * l;
            row("cut off") << "       High Speed Cut Off: 040 MPH" << kRight << 5760 + 4 * l;
        }
        // The title is the second line of the title block: one title line at 120 percent below the
        // agency's 1008.
        QTest::newRow("85th: title")
            << ReportKind::Percent85Graph << "85th Percentile Speed and Pace Distribution" << -1.0
            << 1008 + titleLine() * 1.2;
        QTest::newRow("85th: legend 85th")
            << ReportKind::Percent85Graph << "         85th Percentile ---->" << 8640.0 << 9604.8;
        QTest::newRow("85th: legend pace")
            << ReportKind::Percent85Graph << "   Pace Low <---------> Pace High" << 8640.0
            << 10080.0;
        QTest::newRow("comparison: title") << ReportKind::SpeedComparison << "Single Survey Summary"
                                           << -1.0 << 1008 + titleLine() * 1.2;
        // The zeros mean that the text must be missing: the legend belongs to the percentile graph
        // alone.
        QTest::newRow("comparison: no legend")
            << ReportKind::SpeedComparison << "         85th Percentile ---->" << 0.0 << 0.0;
    }
    void graphReportLines() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, text);
        QFETCH(double, x);
        QFETCH(double, y);
        // Built twice, so the title block stands at the 120 percent the
        // report itself leaves.
        build(kind, survey_);
        const Document& d = build(kind, survey_, false);
        QCOMPARE(d.pageCount(), 1);
        const auto found = findText(d, text);
        if (y == 0) {
            QVERIFY(!found);
            return;
        }
        QVERIFY2(found && found->text == text, qPrintable(text));
        if (x < 0) {
            QVERIFY(qAbs(found->box.center().x() - 6120) < 0.5);
        } else {
            QCOMPARE(found->box.left(), x);
        }
        QVERIFY2(qAbs(found->box.top() - y) < 0.5, qPrintable(QString::number(found->box.top())));
        // Of the texts in the rows only this heading is underlined; for the others the comparison
        // asks for no underline.
        QCOMPARE(found->style.underline, text == QLatin1String("Radar/Sign Settings"));
    }

    // The unit is printed as it stands in the header and the stored numbers stay as they are: the
    // limit of 035 and the cut off of 040 are the same figures the MPH rows expect.
    void graphReportsPrintKphAfterSpeeds() {
        ShownTexts survey = survey_;
        survey.header.radarMode = QStringLiteral("KPH");
        const Document& d = build(ReportKind::Percent85Graph, survey);
        for (const char* text :
             {"          Posted Speed Limit: 035  KPH", "      Recorded Low Speed: 25  KPH",
              "             Pace Low Speed: 29.0 KPH", "Maximum Radar Setting: 200  KPH",
              "       High Speed Cut Off: 040 KPH"}) {
            QVERIFY2(findText(d, QString::fromLatin1(text)), text);
        }
    }

    void legendSwatchesByPrinterMode_data() {
        QTest::addColumn<PrinterMode>("mode");
        QTest::addColumn<QColor>("pace");
        QTest::newRow("colour printer") << PrinterMode::Colour << QColor(0, 255, 0);
        QTest::newRow("laser") << PrinterMode::BlackAndWhite << QColor(220, 220, 220);
    }
    void legendSwatchesByPrinterMode() {
        QFETCH(PrinterMode, mode);
        QFETCH(QColor, pace);
        ShownTexts survey = survey_;
        // Only the colour of the pace swatch depends on the mode, as the data rows show. The white
        // box and the red swatch are expected alike for both.
        survey.printerMode = mode;
        const Document& d = build(ReportKind::Percent85Graph, survey);
        // The legend hangs from where the right column's last line ended.
        const double c = 5760 + 5 * bodyLine() * 1.2;
        const Box* white = boxAt(d, QRectF(QPointF(8640, c + 2016), QPointF(11088, c + 2880)));
        const Box* paceBox = boxAt(d, QRectF(QPointF(8784, c + 2448), QPointF(10944, c + 2592)));
        const Box* red = boxAt(d, QRectF(QPointF(10512, c + 2088), QPointF(10612.8, c + 2376)));
        QVERIFY(white && paceBox && red);
        QVERIFY(white->filled && paceBox->filled && red->filled);
        QCOMPARE(white->fillColour, QColor(Qt::white));
        QCOMPARE(paceBox->fillColour, pace);
        QCOMPARE(red->fillColour, QColor(255, 0, 0));
        QCOMPARE(red->lineColour, QColor(Qt::black));
        QCOMPARE(red->lineWidth, 25.0);
        // The swatches stand beside their texts inside the white box.
        const auto redText = findText(d, QStringLiteral("         85th Percentile ---->"));
        // Compares heights only: the swatch and its text must share some stretch of the page from
        // top to bottom, whatever the font's exact line height is.
        QVERIFY(red->rect.top() < redText->box.bottom() && red->rect.bottom() > redText->box.top());
        QVERIFY(white->rect.contains(redText->box));
    }

    // Each kind has a fixed room for its chart, both from the same corner but of different size.
    // The rows ask for that room with a picture and without one.
    void chartBox_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QRectF>("box");
        const QRectF percentile(1440, 8208, 8928, 5472);
        const QRectF comparison(1440, 8208, 9216, 5760);
        QTest::newRow("85th with chart") << ReportKind::Percent85Graph << true << percentile;
        QTest::newRow("85th empty clipboard") << ReportKind::Percent85Graph << false << percentile;
        QTest::newRow("comparison with chart") << ReportKind::SpeedComparison << true << comparison;
        QTest::newRow("comparison empty clipboard")
            << ReportKind::SpeedComparison << false << comparison;
    }
    void chartBox() {
        QFETCH(ReportKind, kind);
        QFETCH(bool, picture);
        QFETCH(QRectF, box);
        ShownTexts survey = survey_;
        if (picture) {
            survey.picture = QImage(1200, 800, QImage::Format_RGB32);
            survey.picture.fill(Qt::blue);
        }
        const Document& d = build(kind, survey);
        const Picture* placed = nullptr;
        for (const PageItem& item : d.pages[0].items) {
            if (const auto* p = std::get_if<Picture>(&item)) {
                placed = p;
            }
        }
        // Either the picture or an outline of the same room is on the page: the outline is
        // expected exactly when there is no picture.
        QCOMPARE(placed != nullptr, picture);
        const Box* outline = boxAt(d, box);
        QCOMPARE(outline != nullptr, !picture);
        if (placed) {
            QCOMPARE(placed->box, box);
            // The box is the room reserved for the chart, and placed is the part the picture
            // covers. It is drawn in by half a unit, so rounding at the edges does not fail the
            // check.
            QVERIFY(box.contains(placed->placed.adjusted(0.5, 0.5, -0.5, -0.5)));
        } else {
            QVERIFY(!outline->filled);
        }
        // The rest of the page is built either way.
        QVERIFY(findText(d, QStringLiteral(" page1")));
        QVERIFY(findText(d, QStringLiteral("       High Speed Cut Off: 040 MPH")));
    }

    // A kind is one row of the table: its title, tab 2's entry and the
    // batch program's name lead back to it, and its procedure is installed.
    void everyReportKindIsComplete_data() {
        QTest::addColumn<ReportKind>("kind");
        for (const ReportKindRow& row : reportKinds()) {
            // A null title must not reach the "%s". With "untitled" the row still runs, and the
            // missing title is reported by the test itself.
            QTest::addRow("%s", row.title != nullptr ? row.title : "untitled") << row.kind;
        }
    }
    void everyReportKindIsComplete() {
        QFETCH(ReportKind, kind);
        const ReportKindRow& row = reportKindRow(kind);
        QVERIFY(row.kind == kind);
        QVERIFY(!reportTitle(kind).trimmed().isEmpty());
        // The survey reports of tab 2 are the batch program's reports too.
        QCOMPARE(row.batchName != nullptr, row.onReportChoice);
        if (row.onReportChoice) {
            QVERIFY(reportChoiceTitled(reportTitle(kind)) == kind);
            QVERIFY(reportChoiceTitles().contains(reportTitle(kind)));
            QVERIFY(reportKindNamed(QString::fromLatin1(row.batchName)) == kind);
        }
        // A registry of its own, so the check sees just what installReports() puts in.
        ReportRegistry installed;
        installReports(installed);
        QVERIFY(installed.has(kind));
    }

    // The running line of every page, the page number with it, stands
    // inside the one-inch margins of Letter and of A4 paper.
    void runningLineInsideTheMargins_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QSizeF>("paper");
        for (const ReportKindRow& row : reportKinds()) {
            const ReportKind kind = row.kind;
            QTest::addRow("%s, Letter", qPrintable(reportTitle(kind)))
                << kind << QSizeF(12240, 15840);
            QTest::addRow("%s, A4", qPrintable(reportTitle(kind))) << kind << QSizeF(11906, 16838);
        }
    }
    void runningLineInsideTheMargins() {
        QFETCH(ReportKind, kind);
        QFETCH(QSizeF, paper);
        vp_.setPageSize(paper);
        const Document& d = build(kind, survey_);
        // Set back to Letter before the first check, because a failed check leaves the function at
        // once and the later tests would go on with the other paper.
        vp_.setPageSize(QSizeF(12240, 15840));
        QVERIFY(d.pageCount() > 0);
        // For Letter the right edge is 12240 - 1440 = 10800 and the lower one 15840 - 360 = 15480;
        // for A4 they are 10466 and 16478. The top is left open, since only the sides and the foot
        // matter here.
        const QRectF inside(QPointF(1440, 0), QPointF(paper.width() - 1440, paper.height() - 360));
        for (int page = 1; page <= d.pageCount(); ++page) {
            int found = 0;
            for (const PlacedText& t : placedTexts(d, page)) {
                // The reports word their running line in different ways, with "Issued" or
                // "Printed" and with or without the number of pages. A new wording has to be added
                // here, or the count below comes out too low.
                const bool running = t.text.startsWith(QStringLiteral("Issued:  ")) ||
                                     t.text.startsWith(QStringLiteral("Printed:  ")) ||
                                     t.text == QStringLiteral(" page%1").arg(page) ||
                                     t.text.startsWith(QStringLiteral("page %1 of ").arg(page)) ||
                                     t.text == QStringLiteral("page %1").arg(page);
                if (running) {
                    ++found;
                    QVERIFY2(inside.contains(t.box), qPrintable(QStringLiteral("%1 at %2 to %3")
                                                                    .arg(t.text)
                                                                    .arg(t.box.left())
                                                                    .arg(t.box.right())));
                }
            }
            const bool sheet = kind == ReportKind::FieldSetup || kind == ReportKind::FieldSetup2;
            // The two field setup sheets print one text of this kind on a page, the other reports
            // two. The count also keeps the test from passing when no running line was found.
            QCOMPARE(found, sheet ? 1 : 2);
        }
    }

    void pagesReadBackFromPdf_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("85th percentile")
            << ReportKind::Percent85Graph
            << QStringList{"85th Percentile Speed and Pace Distribution", "Pace Low", "Receeding"};
        QTest::newRow("comparison")
            << ReportKind::SpeedComparison
            << QStringList{"Single Survey Summary", "Minumum Radar Setting"};
        QTest::newRow("summary") << ReportKind::ReportSummary
                                 << QStringList{"Single Survey Summary", "(Signature)",
                                                "Number Receeding: 3"};
        QTest::newRow("15 minutes") << ReportKind::Report15min
                                    << QStringList{"Survey Volume (15 min Bins)", "22:15 - 22:30",
                                                   "Total Veh Surveyed =", "page2"};
        QTest::newRow("hours") << ReportKind::ReportHour
                               << QStringList{"Survey Volume (Hour Bins)", "22:00 - 23:00"};
    }
    void pagesReadBackFromPdf() {
        QFETCH(ReportKind, kind);
        QFETCH(QStringList, texts);
        // The flow reports need bins of their own width. The other kinds in the rows simply get
        // the quarter-hour table.
        fillBreakdown(kind != ReportKind::ReportHour);
        ShownTexts survey = survey_;
        survey.picture = QImage(1800, 1100, QImage::Format_RGB32);
        survey.picture.fill(QColor(90, 140, 200));
        const Document& d = build(kind, survey);
        // Kept beside the test for a look at the pages.
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report_pages"));
        QDir().mkpath(folder);
        // The name is made from the kind's number counted from 1, so each report has a file of its
        // own and a new run writes to the same name.
        const QString pdf =
            QDir(folder).filePath(QStringLiteral("report%1.pdf").arg(int(kind) + 1));
        QVERIFY(renderToPdf(d, pdf));
        QProcess text;
        // Needs the pdftotext program on the search path. If it cannot be started, the wait below
        // returns false and the test fails. The "-" sends the text to standard output, and -layout
        // keeps it close to its arrangement on the page.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& expected : texts) {
            QVERIFY2(read.contains(expected), qPrintable(expected));
        }
        // The label and the date are looked for apart, so the width of the gap between them in the
        // extracted text does not matter.
        QVERIFY(read.contains(QStringLiteral("Issued:")) &&
                read.contains(QStringLiteral("Mar 07 , 2003")));
    }

    // Summary keeps two digits of the year: a survey of another century
    // prints the table the grid shows for it, every vehicle binned.
    void flowReportOfAnotherCentury_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("firstBin");
        QTest::newRow("15 minutes") << ReportKind::Report15min << "22:15 - 22:30";
        QTest::newRow("hours") << ReportKind::ReportHour << "22:00 - 23:00";
    }
    void flowReportOfAnotherCentury() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, firstBin);
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("vimbel.mdb"));
        // The full year is given to the import, while the Summary checked below keeps "03/14/99",
        // which by itself does not tell the century.
        const std::optional<ShownSurvey> stored = importExample(path, "03/14/1999");
        QVERIFY(stored);
        QCOMPARE(stored->summary.startDate, QStringLiteral("03/14/99"));
        ShownTexts survey;
        static_cast<ShownSurvey&>(survey) = *stored;
        // The survey lives in a database of its own, so its path goes along with it; by default
        // build() would read the shared one.
        const Document& d = build(kind, survey, true, path);
        QVERIFY(findText(d, QStringLiteral("03/14/99")));
        QVERIFY(findText(d, firstBin));
        const auto last = cells(d, d.pageCount());
        // The grand total of all vehicles in the example: 6 approaching, 3 receding and 1 of
        // unknown direction, as the graph reports print them.
        QCOMPARE(last.back()->text, QStringLiteral("10"));
    }

    // The printed spot speed study: heading and figures on page 1, the
    // charts after them, the day table and the traffic volume, the hours of
    // the week on a page of their own, the last; every page after the first
    // names the survey at its head, and every page says "page N of M".
    void spotStudyPages() {
        const Document& d = build(ReportKind::SpotSpeedStudy, survey_);
        QCOMPARE(d.pageCount(), 4);
        QCOMPARE(d.title, QStringLiteral("Spot Speed Study"));
        const auto title = findText(d, QStringLiteral("Spot Speed Study"));
        QVERIFY(title && title->page == 1 && title->style.bold);
        QVERIFY(qAbs(title->box.center().x() - 6120) < 0.5);
        for (const QString& heading :
             {QStringLiteral("Batch Number: 031403-A"), QStringLiteral("Location: Elm Street"),
              QStringLiteral("Direction of travel: South East"),
              QStringLiteral("Survey Zone: Parks & Rec"),
              QStringLiteral("Posted Speed Limit: 35 MPH"), QStringLiteral("Speeds in: MPH")}) {
            const auto placed = findText(d, heading);
            QVERIFY2(placed && placed->page == 1 && placed->box.bottom() < 4000,
                     qPrintable(heading));
        }
        // The figures table: a column each for all, approaching, receding and
        // unknown direction, as the window shows; a figure's values stand on
        // its row, in that order.
        const auto caption = findText(d, QStringLiteral("85th percentile"));
        QVERIFY(caption && caption->page == 1);
        QStringList row;
        // Gathers the texts whose middle lies at the height of the caption's and which stand to
        // its right. These are the figures of that one row, in the order they were put on the
        // page.
        for (const PlacedText& t : placedTexts(d, 1)) {
            if (qAbs(t.box.center().y() - caption->box.center().y()) < 1 &&
                t.box.left() > caption->box.right()) {
                row << t.text;
            }
        }
        QCOMPARE(row, (QStringList{"39.6", "41.8", "36.4", "32.0"}));
        QVERIFY(findText(d, QStringLiteral("Receding")));
        const auto unknown = findText(d, QStringLiteral("Unknown"));
        QVERIFY(unknown && unknown->page == 1);
        // The table must end before the right margin of 1080, three quarters of an inch. The
        // unknown direction is the last column, so its heading shows whether the table fits.
        QVERIFY(unknown->box.right() <= 12240 - 1080);
        // Under the table, the Summary's estimate named beside the study's.
        const auto note = findTextContaining(
            d, QStringLiteral("The survey's Summary gives an 85th percentile of 40 MPH and a pace "
                              "of 29.0-39.0 MPH, estimated from the average speed;"));
        QVERIFY(note && note->page == 1);
        QVERIFY(findTextContaining(
            d, QStringLiteral("pace here are measured from every vehicle counted.")));

        int pictures = 0;
        for (int page = 1; page <= d.pageCount(); ++page) {
            const auto pageLine = findText(d, QStringLiteral("page %1 of 4").arg(page));
            QVERIFY2(pageLine && pageLine->page == page, qPrintable(QString::number(page)));
            // 14760 is the page height less 1080, so the page line must stand within the bottom
            // margin, below the body.
            QVERIFY(pageLine->box.top() > 14760);
            for (const PageItem& item : d.pages[size_t(page - 1)].items) {
                pictures += std::holds_alternative<Picture>(item) ? 1 : 0;
            }
            if (page > 1) {
                const std::vector<PlacedText> texts = placedTexts(d, page);
                // The continued heading is expected as the first text put on the page, at the top
                // margin of 1080.
                QCOMPARE(
                    texts.front().text,
                    QStringLiteral("Spot Speed Study, Batch 031403-A, Elm Street (continued)"));
                QCOMPARE(texts.front().box.top(), 1080.0);
            }
        }
        // Counted over all pages, so the check does not say on which of them a chart stands.
        QCOMPARE(pictures, 3);
        const auto day = findText(d, QStringLiteral("2003-03-15"));
        QVERIFY(day && day->page == 3);
        const auto volume = findText(d, QStringLiteral("Traffic Volume"));
        QVERIFY(volume && volume->page == 3 && volume->box.top() > day->box.top());
        const auto week = findText(d, QStringLiteral("Hours of the Week"));
        QVERIFY(week && week->page == 4);
    }

    // Nothing to show is said on the page: no survey picked, or filters
    // that keep no vehicle; one page, no figures.
    void spotStudyWithNothingToShow_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<qint64>("minSpeed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no survey") << false << qint64(0) << noSurveyMessage();
        QTest::newRow("nothing passes") << true << qint64(90) << noVehiclePassesMessage();
    }
    void spotStudyWithNothingToShow() {
        QFETCH(bool, selected);
        QFETCH(qint64, minSpeed);
        QFETCH(QString, message);
        // An empty ShownTexts has no batch, which stands for no survey picked. In the other row
        // the survey is there, but a lowest speed of 90 keeps out all its vehicles.
        ShownTexts survey = selected ? survey_ : ShownTexts{};
        survey.spotStudy.filters.minSpeed = minSpeed;
        const Document& d = build(ReportKind::SpotSpeedStudy, survey);
        QCOMPARE(d.pageCount(), 1);
        QVERIFY(findText(d, message));
        QVERIFY(!findText(d, QStringLiteral("85th percentile")));
        QVERIFY(findText(d, QStringLiteral("page 1")));
    }

    // Runs a frame from begin() to finish() without a report in between. No override cursor may be
    // set while the frame is open or after it, so the pointer's shape remains the window's affair.
    void frameLeavesThePointerToTheWindow() {
        const ChartSource noChart;
        ReportContext context{vp_, survey_, noChart, path_, QDate(2003, 3, 7), [] {}};
        ReportFrame frame(context);
        QVERIFY(frame.begin());
        QVERIFY(!QGuiApplication::overrideCursor());
        frame.finish(ReportFrame::RunningLine::Survey);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

  private:
    // The example download imported into a new database at path, dated
    // startDate ("mm/dd/yyyy") when given, and read back as tab 2 shows it.
    static std::optional<ShownSurvey> importExample(const QString& path, const QString& startDate) {
        createEmptyDatabase(path);
        QFile file(QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        QByteArray download = file.readAll();
        if (!endMarkFilter(download)) {
            return std::nullopt;
        }
        const SignHeader sign = readSignHeader(download);
        const ImportInputs in{kBatch,
                              sign.locationCode,
                              QStringLiteral("Elm Street"),
                              startDate.isEmpty() ? sign.startDate() : startDate,
                              sign.startTime(),
                              sign.postedSpeed,
                              sign.cutoff,
                              sign.alarm,
                              QStringLiteral("MPH"),
                              QStringLiteral("South East"),
                              QStringLiteral("Parks & Rec")};
        const ImportResult result =
            importSurvey(path, in, download, [&in](Database& db, const VehicleTally&) {
                writeSummary(db, computeSummary(db, {in.batchNumber, in.postedSpeed, in.radarMode,
                                                     in.batchDate, in.startTime}));
            });
        if (result.outcome != ImportOutcome::Added) {
            return std::nullopt;
        }
        return readShownSurvey(Database::open(path), kBatch);
    }

    // Builds a report on the test's page builder, as the preview does: the
    // default style first, unless a test has set the builder up itself.
    const Document& build(ReportKind kind, const ShownTexts& survey, bool fresh = true,
                          const QString& path = QString()) {
        // setDefaultStyle() below is called either way, and the spacing an earlier document left
        // outlasts it. The tests that pass false rely on this to see how a report copes with what
        // it finds.
        if (fresh) {
            vp_.setLineSpacingPercent(100);
        }
        setDefaultStyle(vp_);
        ReportRegistry registry;
        installReports(registry);
        const HeldChart chart(survey.picture);
        // An empty path means the shared database. The date is fixed, so the "Issued" line comes
        // out the same on each run.
        ReportContext context{vp_,  survey, chart, path.isEmpty() ? path_ : path, QDate(2003, 3, 7),
                              [] {}};
        registry.run(kind, context);
        return vp_.document();
    }
    // Builds the bins for the shared survey in the shared database and returns their rows. Pass
    // true for the 15-minute report and false for the hour report, as a table of the other width
    // does not suit them.
    std::vector<BreakdownRow> fillBreakdown(bool quarterHours) {
        const ShownSurvey& shown = survey_;
        Database db = Database::open(path_);
        return quarterHours ? buildQuarterHourTable(db, flowSpanOf(shown))
                            : buildHourTable(db, flowSpanOf(shown));
    }

    // Removes its folder with the database in it when the test object is destroyed.
    QTemporaryDir dir_;
    QString path_;
    ShownTexts survey_;
    // One builder for most tests, as in the preview, so line spacing and paper size stay set from
    // one document to the next. A test that changes the paper has to set it back.
    PageBuilder vp_;
};

// Also creates the application object, which has to exist before fonts can be measured and before
// the override cursor is asked for.
QTEST_MAIN(ReportsTest)
#include "test_reports.moc"
