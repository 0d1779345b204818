// The printed spot speed study's traffic volume and hours of the week on a
// survey small enough to work out by hand: Friday 20 June 2003 00:00 to
// Monday 23 June 00:00 (three whole days), ten vehicles, posted limit 35.
// The tables' rows, the heat map's cells and the page read back from a PDF,
// without corrections and with a sign at 30 degrees in a school zone.
#include "graphs/heat_scale.h"
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/report_frame.h"
#include "reports/report_kinds.h"
#include "reports/report_registry.h"
#include "stats/spot_tables.h"
#include "stats/stored_survey.h"
#include "stats/study_corrections.h"
#include "store/schema.h"

#include "../support/pdf_text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

const QString kBatch = QStringLiteral("PEAK 1");

struct Vehicle {
    const char* date;
    const char* time;
    const char* direction;
    int speed;
};

// Friday: a morning peak from 07:15 (07:15 to 08:15 holds five vehicles,
// two of them in its first quarter: PHF 5 / 8 = 0.63, K 5 / 8 = 0.625,
// 3 approaching of 5), an afternoon peak of two at 17:00 and 17:59 (PHF
// 0.50, K 0.250, both receding). Saturday: two vehicles, Sunday none.
const std::vector<Vehicle> kVehicles = {
    {"2003-06-20", "06:00", "+", 30}, {"2003-06-20", "07:15", "+", 50},
    {"2003-06-20", "07:20", "+", 47}, {"2003-06-20", "07:30", "-", 30},
    {"2003-06-20", "07:50", "-", 31}, {"2003-06-20", "08:05", "+", 32},
    {"2003-06-20", "17:00", "-", 40}, {"2003-06-20", "17:59", "-", 40},
    {"2003-06-21", "10:00", "+", 30}, {"2003-06-21", "14:00", "-", 30},
};

void storeSurvey(const QString& path) {
    createEmptyDatabase(path);
    Database db = Database::open(path);
    Statement(db, QStringLiteral("INSERT INTO Header (Batch_Number, Location, Date, Time, "
                                 "Violation_Alert, Radar_Mode) VALUES (?1, 'Elm Street', "
                                 "'06/20/2003', '00:00', '35', 'MPH')"))
        .bind(1, kBatch)
        .run();
    Statement(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, Start_Time, "
                                 "Stop_Date, Stop_Time) VALUES (?1, '06/20/03', '12:00 AM', "
                                 "'06/23/03', '12:00 AM')"))
        .bind(1, kBatch)
        .run();
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "(?1, 0, ?2, ?3, ?4, ?5)"));
    for (const Vehicle& v : kVehicles) {
        insert.bind(1, kBatch)
            .bind(2, QString::fromLatin1(v.direction))
            .bind(3, v.speed)
            .bind(4, QString::fromLatin1(v.time))
            .bind(5, QString::fromLatin1(v.date));
        insert.run();
    }
}

// A sign at 30 degrees (each reading / 0.866) and a 20 MPH school zone on
// weekday mornings and afternoons.
SpotCorrections angleAndZone() {
    SpotCorrections corrections;
    corrections.angle = 30;
    SchoolZone zone;
    zone.limit = 20;
    const Outcome read =
        parseZoneHours(QStringLiteral("Mon-Fri 07:00-09:00,14:00-16:00"), zone.periods);
    if (!read.ok) {
        qFatal("%s", qPrintable(read.why));
    }
    corrections.zone = zone;
    return corrections;
}

QStringList rowOf(const CsvTable& table, const QString& first) {
    for (const QStringList& row : table.rows) {
        if (row.value(0) == first) {
            return row;
        }
    }
    return {};
}

}  // namespace

class SpotStudyPageFiguresTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("vimbel.mdb"));
        storeSurvey(path_);
    }

    // The volume and the peaks do not depend on the corrections; the
    // figures over the limit and the speeds do.
    void tables_data() {
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<QStringList>("speeds");       // minimum, maximum of all vehicles
        QTest::addColumn<QStringList>("friday7");      // the week-hour row of Friday 07:00
        QTest::addColumn<QStringList>("enforcement");  // weekday and hour, the most first
        QTest::addColumn<QStringList>("notes");        // the lines after the existing five
        QTest::newRow("none") << false << QStringList{"30", "50"}
                              << QStringList{"Fri", "07:00", "1", "4", "4.0", "39.5"}
                              << QStringList{"Fri 07:00 2 2.0"} << QStringList{};
        QTest::newRow("angle and zone")
            << true << QStringList{"34.6", "57.7"}
            << QStringList{"Fri", "07:00", "1", "4", "4.0", "45.6"}
            << QStringList{"Fri 07:00 4 4.0", "Fri 17:00 2 2.0", "Fri 08:00 1 1.0"}
            << QStringList{
                   "Sign at 30\u00b0 to the traffic: each reading divided by cos 30\u00b0 "
                   "(0.866)",
                   "School zone: 20 MPH Mon-Fri 07:00-09:00,14:00-16:00; over-limit "
                   "figures count each vehicle against the limit in force at its time"};
    }
    void tables() {
        QFETCH(bool, corrected);
        QFETCH(QStringList, speeds);
        QFETCH(QStringList, friday7);
        QFETCH(QStringList, enforcement);
        QFETCH(QStringList, notes);
        const SpotSpeedStudy study = computeSpotSpeedStudy(
            Database::open(path_), kBatch, {}, 5, corrected ? angleAndZone() : SpotCorrections{});

        const CsvTable volume = studyVolumeTable(study);
        QCOMPARE(volume.rows.size(), size_t(3));
        QCOMPARE(volume.rows[0], (QStringList{"Average daily traffic", "3.3", "3"}));
        QCOMPARE(volume.rows[1], (QStringList{"Average weekday traffic", "8.0", "1"}));
        QCOMPARE(volume.rows[2], (QStringList{"Average weekend day traffic", "1.0", "2"}));

        const CsvTable peaks = studyPeaksTable(study);
        QCOMPARE(peaks.header.size(), 14);
        const QStringList friday = {"2003-06-20", "Fri",   "8",           "07:15",      "5",
                                    "0.63",       "0.625", "60.0 / 40.0", "17:00",      "2",
                                    "0.50",       "0.250", "0.0 / 100.0", "50.0 / 50.0"};
        QCOMPARE(rowOf(peaks, "2003-06-20"), friday);
        // One vehicle in a half day: the earliest hour that holds it.
        QCOMPARE(
            rowOf(peaks, "2003-06-21"),
            (QStringList{"2003-06-21", "Sat", "2", "09:15", "1", "0.25", "0.500", "100.0 / 0.0",
                         "13:15", "1", "0.25", "0.500", "0.0 / 100.0", "50.0 / 50.0"}));
        QCOMPARE(rowOf(peaks, "2003-06-22"),
                 (QStringList{"2003-06-22", "Sun", "0"} + QStringList(11, QStringLiteral("-"))));
        // The one whole weekday is its average, its volumes told as averages.
        QStringList average = friday.mid(2);
        for (int volume : {0, 2, 7}) {
            average[volume] += QStringLiteral(".0");
        }
        QCOMPARE(rowOf(peaks, "Average weekday").mid(2), average);
        QCOMPARE(peaks.rows.size(), size_t(4));

        const CsvTable hours = studyWeekHoursTable(study);
        QCOMPARE(hours.rows.size(), size_t(168));
        QCOMPARE(hours.rows.front().mid(0, 3), (QStringList{"Mon", "00:00", "0"}));
        QCOMPARE(hours.rows.front().value(4), QStringLiteral("-"));
        QCOMPARE(hours.rows[(5 - 1) * 24 + 7].mid(0, 6), friday7);
        QCOMPARE(hours.rows.back().mid(0, 4), (QStringList{"Sun", "23:00", "1", "0"}));

        const CsvTable enforcementTable = studyEnforcementHoursTable(study);
        QStringList ranked;
        for (const QStringList& row : enforcementTable.rows) {
            ranked << QStringList{row[1], row[2], row[9], row[10]}.join(u' ');
        }
        QCOMPARE(ranked, enforcement);
        QCOMPARE(enforcementTable.rows.front().value(0), QStringLiteral("1"));

        const CsvTable figures = studyFiguresTable(study);
        QCOMPARE(rowOf(figures, "Minimum speed").value(1), speeds[0]);
        QCOMPARE(rowOf(figures, "Maximum speed").value(1), speeds[1]);

        const QStringList lines = studyNotes(study);
        QCOMPARE(lines.mid(5), notes);
        QVERIFY(lines.value(1).startsWith(QStringLiteral("Vehicles counted: ")));
    }

    // The page, as the report choice prints it with the study window's
    // corrections, written to a PDF and read back.
    void pageReadBack_data() {
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("absent");
        const QStringList both = {
            "Traffic Volume",
            "Average daily traffic 3.3 3",
            "Average weekday traffic 8.0 1",
            "Average weekend day traffic 1.0 2",
            "Peak Hours",
            "2003-06-20 Fri 8 07:15 5 0.63 0.625 60.0 / 40.0 17:00 2 0.50 0.250 0.0 / 100.0 "
            "50.0 / 50.0",
            "Hours of the Week",
            "Over the limit + 10 per week",
            "Enforcement Hours",
            "Mon 0",
            "Sun 1",
        };
        const QString angle = QStringLiteral(
            "Sign at 30\u00b0 to the traffic: each reading divided by cos 30\u00b0 (0.866)");
        const QString zone = QStringLiteral("School zone: 20 MPH Mon-Fri 07:00-09:00,14:00-16:00");
        QTest::newRow("none") << false
                              << both +
                                     QStringList{"Fri 2 1", "1 Fri 07:00 1 4 4.0", "the darkest 2)"}
                              << QStringList{angle, zone, "2 Fri"};
        QTest::newRow("angle and zone") << true
                                        << both + QStringList{angle,
                                                              zone,
                                                              "Fri 4 1 2 1",
                                                              "1 Fri 07:00 1 4 4.0",
                                                              "2 Fri 17:00 1 2 2.0",
                                                              "3 Fri 08:00 1 1 1.0",
                                                              "the darkest 4)"}
                                        << QStringList{};
    }
    void pageReadBack() {
        QFETCH(bool, corrected);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, absent);
        const Document& d = build(corrected);
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("report_pages"));
        QDir().mkpath(folder);
        const QString pdf = QDir(folder).filePath(
            QStringLiteral("spot_study_figures_%1.pdf").arg(corrected ? "corrected" : "plain"));
        QVERIFY(renderToPdf(d, pdf));
        const QString text = testing::pdfText(pdf, testing::PdfReading::Layout);
        QVERIFY(!text.isEmpty());
        // A row of a table reads as one line once runs of spaces are one.
        const QString simplified = text.simplified();
        for (const QString& expected : texts) {
            QVERIFY2(simplified.contains(expected),
                     qPrintable(expected + QStringLiteral(" in:\n") + text));
        }
        for (const QString& unexpected : absent) {
            QVERIFY2(!simplified.contains(unexpected), qPrintable(unexpected));
        }
        // The statements stand near the top of the first page, the hours of
        // the week on a page of their own, the last.
        if (corrected) {
            const auto statement = findTextContaining(d, QStringLiteral("Sign at 30"));
            QVERIFY(statement && statement->page == 1 && statement->box.top() < 4000);
        }
        const auto title = findText(d, QStringLiteral("Hours of the Week"));
        QVERIFY(title && title->page == d.pageCount());
        QVERIFY(title->box.top() < 2000);
    }

    // Each hour of the week a cell: its shade by its share of the most, its
    // number in the text colour of the shade; an hour not covered is grey
    // and empty.
    void heatMapCells_data() {
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<int>("hour");  // of Friday
        QTest::addColumn<QString>("number");
        QTest::addColumn<double>("share");
        QTest::newRow("the most") << false << 7 << "2" << 1.0;
        QTest::newRow("none over") << false << 17 << "" << 0.0;
        QTest::newRow("corrected, the most") << true << 7 << "4" << 1.0;
        QTest::newRow("corrected, half") << true << 17 << "2" << 0.5;
        QTest::newRow("corrected, a quarter") << true << 8 << "1" << 0.25;
    }
    void heatMapCells() {
        QFETCH(bool, corrected);
        QFETCH(int, hour);
        QFETCH(QString, number);
        QFETCH(double, share);
        const Document& d = build(corrected);
        const int page = d.pageCount();
        const auto friday = placedLabel(d, page, QStringLiteral("Fri"));
        const auto monday = placedLabel(d, page, QStringLiteral("Mon"));
        const auto column = placedLabel(d, page, QStringLiteral("%1").arg(hour, 2, 10, QChar('0')));
        QVERIFY(friday && monday && column);
        const Box* fridayCell =
            boxAt(d, page, QPointF(column->box.center().x(), friday->box.center().y()));
        const Box* mondayCell =
            boxAt(d, page, QPointF(column->box.center().x(), monday->box.center().y()));
        QVERIFY(fridayCell && mondayCell);
        const HeatShade shade = heatShade(share);
        QCOMPARE(fridayCell->fillColour.name(), shade.fill.name());
        QString inCell;
        QColor colour;
        for (const PlacedText& t : placedTexts(d, page)) {
            if (fridayCell->rect.contains(t.box.center())) {
                inCell = t.text;
                colour = t.style.colour;
            }
        }
        QCOMPARE(inCell, number);
        if (!number.isEmpty()) {
            QCOMPARE(colour.name(), shade.text.name());
        }
        // Monday was not covered: grey, and nothing in it.
        QVERIFY(mondayCell->fillColour != heatShade(0).fill);
        for (const PlacedText& t : placedTexts(d, page)) {
            QVERIFY(!mondayCell->rect.contains(t.box.center()));
        }
    }

  private:
    const Document& build(bool corrected) {
        std::optional<ShownSurvey> shown = readShownSurvey(Database::open(path_), kBatch);
        Q_ASSERT(shown);
        survey_ = *shown;
        survey_.selected = true;
        survey_.spotStudy.corrections =
            corrected ? std::optional(angleAndZone()) : std::optional(SpotCorrections{});
        setDefaultStyle(vp_);
        ReportRegistry registry;
        installReports(registry);
        const ChartSource charts;
        ReportContext context{vp_, survey_, charts, path_, QDate(2003, 6, 30), [] {}};
        registry.run(ReportKind::SpotSpeedStudy, context);
        return vp_.document();
    }

    // The first text on the page that is exactly this (a row or column label).
    static std::optional<PlacedText> placedLabel(const Document& d, int page, const QString& text) {
        for (const PlacedText& t : placedTexts(d, page)) {
            if (t.text == text) {
                return t;
            }
        }
        return std::nullopt;
    }

    static const Box* boxAt(const Document& d, int page, const QPointF& point) {
        for (const PageItem& item : d.pages[size_t(page - 1)].items) {
            if (const auto* box = std::get_if<Box>(&item);
                box && box->filled && box->rect.contains(point)) {
                return box;
            }
        }
        return nullptr;
    }

    QTemporaryDir dir_;
    QString path_;
    ShownSurvey survey_;
    PageBuilder vp_;
};

QTEST_MAIN(SpotStudyPageFiguresTest)
#include "test_spot_study_page_figures.moc"
