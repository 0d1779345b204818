// The two site setup sheets as the preview builds them: every line at its
// place with its text, labels alone for empty inputs, the agency under the
// title, the rules and boxes, the "Printed:" line, and what a sheet leaves
// set for the report after it.
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/field_setup_sheets.h"
#include "reports/report_frame.h"
#include "reports/report_kinds.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vimbel;

namespace {

// Sets the agency alone and leaves fieldSetup as it is constructed. The empty-input tests build
// from this and expect labels with nothing after them, so a value given to fieldSetup here would
// break them.
ShownSurvey siteSurvey() {
    ShownSurvey survey;
    survey.agency = QStringLiteral("County Sheriff Office");
    return survey;
}

// The expected texts in the position, long-entry and PDF tests repeat these values literally, so a
// change here has to be made there too. The four speeds differ (5, 200, 45, 90), which exposes a
// value printed after the wrong label, and the "&" and the apostrophe have to reach the page
// unchanged.
ShownSurvey typedIn() {
    ShownSurvey survey = siteSurvey();
    FieldSetupInputs& in = survey.fieldSetup;
    in.startDate = QStringLiteral("07/01/03");
    in.startTime = QStringLiteral("09:15 AM");
    in.trailerId = QStringLiteral("C");
    in.batchCode = QStringLiteral("070103-C");
    in.location = QStringLiteral("Main St at Oak Ave");
    in.direction = QStringLiteral("North East");
    in.zone = QStringLiteral("Parks & Rec");
    in.postedLimit = QStringLiteral("25");
    in.minimumRadar = QStringLiteral("5");
    in.maximumRadar = QStringLiteral("200");
    in.cutOff = QStringLiteral("90");
    in.alarm = QStringLiteral("45");
    in.performedBy = QStringLiteral("Sgt. O'Brien");
    return survey;
}

// Builds a sheet the way the preview does: through the installed reports.
Document build(PageBuilder& vp, ReportKind kind, const ShownSurvey& survey, int* beeps = nullptr) {
    // Reports are installed afresh for each build, so the only state that carries over between
    // builds is what the caller's PageBuilder holds.
    ReportRegistry registry;
    installReports(registry);
    const ChartSource noChart;
    // The fixed date is what makes "Printed:  Mar 07 , 2003" and the running line predictable. The
    // callback counts beeps for a caller that passes a counter, and does nothing when beeps is
    // null.
    ReportContext context{vp, survey, noChart, QString(), QDate(2003, 3, 7), [beeps] {
                              if (beeps != nullptr) {
                                  ++*beeps;
                              }
                          }};
    registry.run(kind, context);
    // The document is returned by value while the builder stays with the caller, who can go on to
    // check the margins, spacing and running line left in it.
    return vp.document();
}

// Uses a new PageBuilder for each sheet, so no setting from an earlier build can move its lines.
Document build(ReportKind kind, const ShownSurvey& survey) {
    PageBuilder vp;
    return build(vp, kind, survey);
}

// Measured from the font at run time, not written as a number, because the spacing depends on the
// font the machine supplies for the named family.
double lineSpacing(const TextStyle& style) {
    return QFontMetricsF(pageFont(style)).lineSpacing();
}

// Body lines follow one another at 150 percent of 12-point Arial.
double bodyStep() {
    return 1.5 * lineSpacing(TextStyle{QStringLiteral("Arial"), 12});
}

// The left edge of the text across the width and of the right column.
constexpr double leftX = 1440;
// The left boxes start at 1008 and the right ones at 6048, so text begins 432 units inside the
// former and 72 units inside the latter.
constexpr double rightX = 6120;

// Allows less than half a page unit of difference, for horizontal positions that need not come out
// exact. Tops are mostly checked with QCOMPARE, which for doubles tolerates only tiny relative
// rounding.
bool near(double a, double b) {
    return std::abs(a - b) < 0.5;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads the columns by name with QFETCH, so column
// names and types must agree in both.
class FieldSetupSheetsTest : public QObject {
    Q_OBJECT

  private slots:
    void lineStandsAtItsPlace_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("groupY");
        QTest::addColumn<int>("lineInGroup");
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("underlined");
        const ReportKind filled = ReportKind::FieldSetup;
        const ReportKind blank = ReportKind::FieldSetup2;
        // The typed parameters turn literals such as 2448 into the double that the column was
        // declared with; streaming a bare int into a double column would fail Qt Test's type
        // check. The streaming order must follow the addColumn calls above.
        const auto row = [](const char* name, ReportKind kind, const char* text, double y, int n,
                            double x, bool underlined = false) {
            QTest::newRow(name) << kind << QString::fromLatin1(text) << y << n << x << underlined;
        };
        // The leading and inner spaces belong to the expected text, so a change in padding on the
        // sheet has to be repeated here.
        row("filled trailer", filled, "  Trailer ID: C            Batch #: 070103-C", 2448, 0,
            leftX);
        row("filled start time", filled, "Survey Start Time: 09:15 AM", 3009.6, 0, leftX);
        row("filled end time", filled, " Survey End Time: _______________ ", 3009.6, 1, leftX);
        // End time, location code and end date are underscores on the filled sheet as well, since
        // typedIn() has no values for them.
        row("filled location code", filled, "Survey Location Code: ____________", 3009.6, 3, leftX);
        row("filled location label", filled, "Survey Location: ", 3009.6, 4, leftX);
        row("filled location", filled, "Main St at Oak Ave", 3009.6, 5, leftX);
        row("filled direction", filled, "Direction of travel: North East", 3009.6, 6, leftX);
        row("filled zone", filled, "Survey Zone: Parks & Rec", 3009.6, 7, leftX);
        row("filled notes", filled, "Field notes / setup diagram...", 7488, 0, leftX);
        row("filled performed by", filled, "Field setup performed by: Sgt. O'Brien", 13680, 0,
            leftX);
        row("filled start date", filled, "Survey Start Date: 07/01/03", 3009.6, 0, rightX);
        row("filled end date", filled, "Survey End Date: ______________", 3009.6, 1, rightX);
        row("filled settings", filled, "Radar/Sign Settings", 4176, 0, rightX, true);
        row("filled limit", filled, "         Posted Speed Limit: 25", 4176, 1, rightX);
        row("filled minimum", filled, "  Minumum Radar Setting: 5", 4176, 2, rightX);
        row("filled maximum", filled, "  Maximum Radar Setting: 200", 4176, 3, rightX);
        // The alarm is printed before the cut off, the reverse of the order in which typedIn()
        // sets them. The values 45 and 90 tell the two apart.
        row("filled alarm", filled, "           High Speed Alarm: 45", 4176, 4, rightX);
        row("filled cut off", filled, "         High Speed Cut Off: 90", 4176, 5, rightX);

        // These rows are also built from typedIn(), so an entry that reached the blank sheet would
        // replace the underscores and the text would not be found. The underscore runs are not
        // uniform: the one for the location code is shorter here than on the filled sheet.
        row("blank trailer", blank, "  Trailer ID: _________        Batch #: __________", 2448, 0,
            leftX);
        row("blank start time", blank, "Survey Start Time: _______________", 3009.6, 0, leftX);
        row("blank end time", blank, " Survey End Time: _______________ ", 3009.6, 1, leftX);
        row("blank location code", blank, "Survey Location Code: __________", 3009.6, 3, leftX);
        row("blank location label", blank, "Survey Location: ", 3009.6, 4, leftX);
        row("blank location", blank, "_____________________________", 3009.6, 5, leftX);
        row("blank direction", blank, "Direction of travel: __________", 3009.6, 6, leftX);
        row("blank zone", blank, "Survey Zone: ______________", 3009.6, 7, leftX);
        row("blank notes", blank, "Field notes / setup diagram...", 7488, 0, leftX);
        row("blank performed by", blank, "Field setup performed by: ____________________________",
            13680, 0, leftX);
        row("blank start date", blank, "Survey Start Date: _____________", 3009.6, 0, rightX);
        row("blank end date", blank, "Survey End Date: ______________", 3009.6, 1, rightX);
        row("blank settings", blank, "Radar/Sign Settings", 4176, 0, rightX, true);
        row("blank limit", blank, "         Posted Speed Limit: ______", 4176, 1, rightX);
        row("blank minimum", blank, "  Minumum Radar Setting: ______", 4176, 2, rightX);
        row("blank maximum", blank, "  Maximum Radar Setting: ______", 4176, 3, rightX);
        row("blank alarm", blank, "           High Speed Alarm: ______", 4176, 4, rightX);
        row("blank cut off", blank, "         High Speed Cut Off: ______", 4176, 5, rightX);
    }
    void lineStandsAtItsPlace() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, text);
        QFETCH(double, groupY);
        QFETCH(int, lineInGroup);
        QFETCH(double, x);
        QFETCH(bool, underlined);
        const Document sheet = build(kind, typedIn());
        QCOMPARE(sheet.pageCount(), 1);
        // The result may be empty, and a failed QVERIFY2 returns from the test, so this check must
        // come before the first use of line.
        const auto line = findText(sheet, text);
        QVERIFY2(line, qPrintable(text));
        // For "filled zone" this is 3009.6 plus 7 body steps. A line added or dropped earlier in
        // the group shifts the lines after it and fails their rows.
        QCOMPARE(line->box.top(), groupY + lineInGroup * bodyStep());
        QVERIFY(near(line->box.left(), x));
        QCOMPARE(line->style.family, QStringLiteral("Arial"));
        QCOMPARE(line->style.pointSize, 12.0);
        QVERIFY(!line->style.bold);
        QCOMPARE(line->style.underline, underlined);
    }

    void titleAndAgencyHeadBothSheets_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::newRow("filled in") << ReportKind::FieldSetup;
        QTest::newRow("blank") << ReportKind::FieldSetup2;
    }
    void titleAndAgencyHeadBothSheets() {
        QFETCH(ReportKind, kind);
        const Document sheet = build(kind, typedIn());
        const auto title = findText(sheet, QStringLiteral("Remote Data Collection Site Setup"));
        const auto agency = findText(sheet, QStringLiteral("County Sheriff Office"));
        QVERIFY(title && agency);
        const TextStyle titleStyle{QStringLiteral("Arial"), 14, true};
        QCOMPARE(title->box.top(), 1008.0);
        // The agency follows one line below the title, at 150 percent of the spacing of 14-point
        // bold Arial, not of the 12-point body text.
        QCOMPARE(agency->box.top(), 1008 + 1.5 * lineSpacing(titleStyle));
        for (const PlacedText& line : {*title, *agency}) {
            // The centre is 6120, half the page width. It is not 6048, the middle of the rules
            // that run from 1008 to 11088, so both lines are centred on the page. Here 6120 is a
            // centre, whereas rightX uses the same number as a left edge.
            QVERIFY(near(line.box.center().x(), 12240 / 2.0));
            QVERIFY(line.style.bold);
            QCOMPARE(line.style.pointSize, 14.0);
            QCOMPARE(line.style.family, QStringLiteral("Arial"));
        }
    }

    void emptyInputsPrintTheirLabelsAlone_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("y");
        const double step = bodyStep();
        // One printed line carries two entries. With both empty, the fixed spaces between them
        // remain, so "Batch #: " still stands apart from the trailer label.
        QTest::newRow("trailer") << QStringLiteral("  Trailer ID:             Batch #: ") << 2448.0;
        QTest::newRow("start time") << QStringLiteral("Survey Start Time: ") << 3009.6;
        QTest::newRow("direction") << QStringLiteral("Direction of travel: ") << 3009.6 + 6 * step;
        QTest::newRow("zone") << QStringLiteral("Survey Zone: ") << 3009.6 + 7 * step;
        QTest::newRow("performed by") << QStringLiteral("Field setup performed by: ") << 13680.0;
        QTest::newRow("start date") << QStringLiteral("Survey Start Date: ") << 3009.6;
        QTest::newRow("limit") << QStringLiteral("         Posted Speed Limit: ") << 4176 + step;
        QTest::newRow("minimum") << QStringLiteral("  Minumum Radar Setting: ") << 4176 + 2 * step;
        QTest::newRow("cut off") << QStringLiteral("         High Speed Cut Off: ")
                                 << 4176 + 5 * step;
    }
    void emptyInputsPrintTheirLabelsAlone() {
        QFETCH(QString, label);
        QFETCH(double, y);
        const Document sheet = build(ReportKind::FieldSetup, siteSurvey());
        const auto line = findText(sheet, label);
        QVERIFY2(line, qPrintable(label));
        QCOMPARE(line->box.top(), y);
    }

    // The location value has a line of its own below its label, so an empty value gives no label
    // to look for. The test checks instead that nothing stands there and that the line's height is
    // still used up.
    void emptyLocationLeavesItsLineEmpty() {
        const Document sheet = build(ReportKind::FieldSetup, siteSurvey());
        const double locationY = 3009.6 + 5 * bodyStep();
        for (const PlacedText& text : placedTexts(sheet)) {
            // Both coordinates must match before a text counts as misplaced, because a line of the
            // right column may stand at the same height.
            QVERIFY2(!(near(text.box.top(), locationY) && near(text.box.left(), leftX)),
                     qPrintable(text.text));
        }
        // Nothing moved up into the empty line.
        const auto direction = findText(sheet, QStringLiteral("Direction of travel: "));
        QVERIFY(direction);
        QCOMPARE(direction->box.top(), 3009.6 + 6 * bodyStep());
    }

    // Upper-case entries are wide: they wrap inside their box instead of
    // running over the dates and settings beside them.
    void longEntriesStayInsideTheirBox_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lineInGroup");
        QTest::newRow("start time")
            << QStringLiteral("startTime") << QStringLiteral("0915 HRS TUESDAY MORNING") << 0;
        QTest::newRow("location") << QStringLiteral("location")
                                  << QStringLiteral("MAIN STREET AT OAK AVENUE NORTHBOUND") << 5;
        QTest::newRow("zone") << QStringLiteral("zone")
                              << QStringLiteral("RESIDENTIAL NEAR ELEMENTARY SCHOOL") << 7;
    }
    void longEntriesStayInsideTheirBox() {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(int, lineInGroup);
        ShownSurvey survey = typedIn();
        // A reference into survey, so the conditional assignment below changes the sheet's input
        // itself. Any name other than "startTime" or "location" falls through to the zone.
        FieldSetupInputs& in = survey.fieldSetup;
        (input == QLatin1String("startTime")  ? in.startTime
         : input == QLatin1String("location") ? in.location
                                              : in.zone) = text;
        const Document sheet = build(ReportKind::FieldSetup, survey);
        const double top = 3009.6 + lineInGroup * bodyStep();
        int lines = 0;
        for (const PlacedText& placed : placedTexts(sheet)) {
            // The window takes in the entry's first line and the one after it, but not the next,
            // which is two steps down: it ends at 1.5 steps. The check on the left edge keeps the
            // right column out of the count.
            if (near(placed.box.left(), leftX) && placed.box.top() > top - 1 &&
                placed.box.top() < top + 1.5 * bodyStep()) {
                ++lines;
                // 5760 is the right edge of both boxes in the left column.
                QVERIFY2(placed.box.right() < 5760, qPrintable(placed.text));
            }
        }
        QCOMPARE(lines, 2);
        // What follows in the box moves down by the extra line and stays in it.
        const auto zone = findTextContaining(sheet, QStringLiteral("Survey Zone: "));
        // Searched by its label because the text after it differs between rows. 7056 is the bottom
        // of the box, so the line must still fit after a wrap above has pushed it down by one
        // step.
        QVERIFY(zone && zone->box.bottom() < 7056);
        const auto minimum = findText(sheet, QStringLiteral("  Minumum Radar Setting: 5"));
        QVERIFY(minimum);
        // The right column is placed on its own: a wrap on the left must not move the settings, so
        // the minimum stays 2 steps below 4176.
        QCOMPARE(minimum->box.top(), 4176 + 2 * bodyStep());
    }

    void blankSheetIgnoresTheInputs() {
        // Has the same agency as typedIn(), and build() uses the same date for both, so any
        // difference between the two sheets can come only from the field setup inputs.
        const ShownSurvey untyped = siteSurvey();
        const auto texts = [](const Document& sheet) {
            QStringList all;
            for (const PlacedText& text : placedTexts(sheet)) {
                all << text.text;
            }
            return all;
        };
        // Compares the texts and their order, not their positions, which lineStandsAtItsPlace
        // covers.
        QCOMPARE(texts(build(ReportKind::FieldSetup2, typedIn())),
                 texts(build(ReportKind::FieldSetup2, untyped)));
    }

    void rulesAndBoxesAreDrawnInBlack() {
        const Document sheet = build(ReportKind::FieldSetup, typedIn());
        QList<QLineF> rules;
        QList<QRectF> boxes;
        // Items come as a variant. Segments and boxes are collected in the order they were drawn,
        // and other kinds, such as text, are passed over.
        for (const PageItem& item : sheet.pages.front().items) {
            if (const auto* segment = std::get_if<Segment>(&item)) {
                QCOMPARE(segment->width, 25.0);
                QCOMPARE(segment->colour, QColor(Qt::black));
                rules << segment->line;
            } else if (const auto* box = std::get_if<Box>(&item)) {
                QCOMPARE(box->lineWidth, 25.0);
                QVERIFY(!box->filled);
                boxes << box->rect;
            }
        }
        // List comparison is sensitive to order, so drawing the lower rule first would fail even
        // with the same lines on the page.
        QCOMPARE(rules, (QList<QLineF>{QLineF(1008, 2016, 11088, 2016),
                                       QLineF(1008, 14400, 11088, 14400)}));
        // Each rectangle is given by its top left and bottom right corners, not by width and
        // height: the first is 6480 - 1008 = 5472 wide. The order is the trailer box, the two left
        // boxes, then the two right ones.
        QCOMPARE(boxes, (QList<QRectF>{QRectF(QPointF(1008, 2390.4), QPointF(6480, 2793.6)),
                                       QRectF(QPointF(1008, 2880), QPointF(5760, 3888)),
                                       QRectF(QPointF(1008, 4032), QPointF(5760, 7056)),
                                       QRectF(QPointF(6048, 2880), QPointF(11088, 3888)),
                                       QRectF(QPointF(6048, 4032), QPointF(11088, 7056))}));
    }

    void printedDateStandsAtTheFootWithoutPageNumber() {
        const Document sheet = build(ReportKind::FieldSetup2, typedIn());
        QStringList foot;
        for (const PlacedText& text : placedTexts(sheet)) {
            // 14400 is the height of the lower rule, so this picks out whatever stands beneath it.
            if (text.box.top() > 14400) {
                foot << text.text;
                QCOMPARE(text.style.pointSize, 10.0);
            }
        }
        // Comparing the whole list also proves that nothing else is printed there, a page number
        // included.
        QCOMPARE(foot, QStringList{QStringLiteral("Printed:  Mar 07 , 2003")});
    }

    void sheetLeavesItsSettingsForTheNextReport_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::newRow("filled in") << ReportKind::FieldSetup;
        QTest::newRow("blank") << ReportKind::FieldSetup2;
    }
    void sheetLeavesItsSettingsForTheNextReport() {
        QFETCH(ReportKind, kind);
        PageBuilder vp;
        // The returned sheet is dropped; the test is about the state left in vp.
        build(vp, kind, typedIn());
        // The settings heading is underlined, so the sheet has to switch underlining off again or
        // the next report would inherit it.
        QCOMPARE(vp.underline(), false);
        QCOMPARE(vp.columnCount(), 1);
        QCOMPARE(vp.topMargin(), 1008.0);
        QCOMPARE(vp.runningLine(), setupRunningLine(QDate(2003, 3, 7)));

        // A report that sets no spacing of its own writes at the sheet's 150 percent.
        setDefaultStyle(vp);
        // Begins a fresh document on the same builder. The count of two lines below relies on the
        // sheet's own texts being gone by then.
        vp.beginDocument();
        vp.writeLine(QStringLiteral("County Sheriff Office"));
        vp.writeLine(QStringLiteral("Single Survey Summary"));
        const auto lines = placedTexts(vp.document());
        QCOMPARE(lines.size(), size_t(2));
        // The font is now 12-point Times, yet the step is still 1.5 times its spacing: the
        // percentage outlives both the change of style and the new document.
        QCOMPARE(lines[1].box.top() - lines[0].box.top(),
                 1.5 * lineSpacing(TextStyle{QStringLiteral("Times"), 12}));
    }

    void noDocumentBeepsAndLeavesEverythingAsItWas() {
        PageBuilder vp;
        // A default QSizeF is an invalid size, which keeps the builder from starting a document.
        vp.setPageSize(QSizeF());
        // Differs from the 150 percent a sheet sets, so a sheet that changed the spacing before
        // giving up would be noticed below.
        vp.setLineSpacingPercent(120);
        int beeps = 0;
        const Document sheet = build(vp, ReportKind::FieldSetup, typedIn(), &beeps);
        QCOMPARE(beeps, 1);
        QCOMPARE(sheet.pageCount(), 0);
        QCOMPARE(vp.lineSpacingPercent(), 120);
        // A sheet that is built leaves 1008 here, so 1440 shows that the margin was not touched.
        QCOMPARE(vp.topMargin(), 1440.0);
        // A busy cursor set during the build would otherwise stay on for the whole application.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    void pdfKeepsTheSheetAsText() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setup.pdf"));
        QVERIFY(renderToPdf(build(ReportKind::FieldSetup, typedIn()), path));
        QProcess pdftotext;
        // Needs the pdftotext program on the search path; without it the wait below fails. The
        // -layout option keeps side-by-side columns on one line, and "-" sends the text to
        // standard output.
        pdftotext.start(QStringLiteral("pdftotext"),
                        {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        QCOMPARE(pdftotext.exitCode(), 0);
        QStringList lines;
        for (const QString& line :
             QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\n')) {
            // Collapses each run of white space to one space and trims the ends, so the expected
            // lines do not depend on how wide pdftotext makes the gap between columns. It also
            // turns the two spaces after "Printed:" into one.
            lines << line.simplified();
        }
        // Returns the first line that contains the part, or an empty string, which then fails the
        // comparison.
        const auto lineWith = [&lines](const QString& part) {
            for (const QString& line : lines) {
                if (line.contains(part)) {
                    return line;
                }
            }
            return QString();
        };
        QCOMPARE(lineWith(QStringLiteral("Remote Data")),
                 QStringLiteral("Remote Data Collection Site Setup"));
        QCOMPARE(lineWith(QStringLiteral("Sheriff")), QStringLiteral("County Sheriff Office"));
        // The two columns stand side by side on one printed line.
        QCOMPARE(lineWith(QStringLiteral("Start Time")),
                 QStringLiteral("Survey Start Time: 09:15 AM Survey Start Date: 07/01/03"));
        // Only the end is compared, because text from the left column may share the printed line.
        QVERIFY(lineWith(QStringLiteral("Minumum"))
                    .endsWith(QStringLiteral("Minumum Radar Setting: 5")));
        QCOMPARE(lineWith(QStringLiteral("Printed")), QStringLiteral("Printed: Mar 07 , 2003"));
    }
};

// Creates the application object before the tests run; the font metrics and the override cursor
// need a GUI application. The moc file is included after it because the Q_OBJECT class is defined
// in this source file, not in a header.
QTEST_MAIN(FieldSetupSheetsTest)
#include "test_field_setup_sheets.moc"
