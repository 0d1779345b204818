// The study's traffic volume, hours of the week and corrections as the batch
// program gives them, against figures worked out by hand from one small
// survey: Friday 20 and Saturday 21 June 2003 whole, Sunday until 06:00,
// posted limit 30 MPH. The angle and the school zone asked for on the line
// come back on the next study; a wrong one is a wrong line; a database that
// cannot keep them still gives the study asked for.
#include "cli_run.h"
#include "database_faults.h"
#include "store/schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vimbel;

namespace {

using Run = testing::CliRun;

// The same number is written out in the SQL of storeSurvey(), so a change here has to be made
// there too.
const QString kBatch = QStringLiteral("062003-A");

// Dates and times are stored exactly as written here: year-month-day and a 24-hour clock, with "+"
// for approaching and "-" for receding.
struct Vehicle {
    const char* date;
    const char* time;
    const char* direction;
    int speed;
};

// Friday: five vehicles from 07:15 to 08:15 (two in its busiest quarters),
// four in 07:00-08:00; one in the afternoon. Saturday: three. The speeds
// add up to 378 over 11 vehicles.
const std::vector<Vehicle> kSurvey = {
    {"2003-06-20", "07:10", "+", 32}, {"2003-06-20", "07:20", "+", 40},
    {"2003-06-20", "07:25", "-", 28}, {"2003-06-20", "07:35", "+", 44},
    {"2003-06-20", "08:05", "-", 30}, {"2003-06-20", "08:10", "+", 36},
    {"2003-06-20", "12:10", "+", 31}, {"2003-06-21", "10:00", "+", 25},
    {"2003-06-21", "10:05", "-", 27}, {"2003-06-21", "14:30", "+", 52},
    {"2003-06-22", "05:00", "+", 33},
};

// Fills a new database at the path with one survey in three tables. Each has its own way of
// writing a date: four-digit years in Header, two-digit years with AM and PM in Summary, and
// year-month-day in Veh_Data.
void storeSurvey(const QString& path) {
    createEmptyDatabase(path);
    Database db = Database::open(path);
    Statement(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, Violation_Alert, "
                                 "Radar_Mode) VALUES ('062003-A', '06/20/2003', '00:00', '30', "
                                 "'MPH')"))
        .run();
    // The recording period makes Friday and Saturday whole days: it starts at midnight although
    // the first vehicle passes at 07:10, and it ends on Sunday at 06:00, which leaves that day
    // incomplete.
    Statement(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, Start_Time, "
                                 "Stop_Date, Stop_Time) VALUES ('062003-A', '06/20/03', "
                                 "'12:00 AM', '06/22/03', '06:00 AM')"))
        .run();
    // The statement is prepared once and bound anew for each vehicle. The placeholders follow the
    // column list, not the order of the fields in Vehicle: direction, speed, time, date.
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "('062003-A', 0, ?1, ?2, ?3, ?4)"));
    for (const Vehicle& v : kSurvey) {
        insert.bind(1, v.direction).bind(2, v.speed).bind(3, v.time).bind(4, v.date);
        insert.run();
    }
}

// Brings a figure worked out here to the one decimal the program gives, for example 378 / 11 =
// 34.3636 to 34.4.
double rounded1(double value) {
    return std::round(value * 10) / 10;
}

}  // namespace

// The temporary folder lasts as long as the test object, while init() puts a fresh survey in it
// before each test and each data row. A correction kept by one test therefore does not reach the
// next.
class CliStudyTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString db_;

    Run stats(const QStringList& more) {
        return testing::runCli(QStringList{"stats", kBatch, "--db", db_} + more);
    }
    // A run that fails or writes anything to standard error gives an empty object, with the
    // message in the log, and the caller's comparisons then fail. A test that expects a warning
    // has to call stats() directly.
    QJsonObject statsJson(const QStringList& more = {}) {
        const Run run = stats(more + QStringList{"--json"});
        if (run.status != 0 || !run.err.isEmpty()) {
            qWarning("%s", qPrintable(run.err));
            return {};
        }
        return QJsonDocument::fromJson(run.out).object();
    }

  private slots:
    void init() {
        db_ = dir_.filePath(QStringLiteral("survey.mdb"));
        // SQLite may keep a -wal and a -shm file beside the database. Left over from an earlier
        // test they would belong to a database that no longer exists, so they go together with it.
        for (const char* end : {"", "-wal", "-shm"}) {
            QFile::remove(db_ + QLatin1String(end));
        }
        storeSurvey(db_);
    }

    void volumePeaksAndWeekHours() {
        const QJsonObject s = statsJson();
        // A survey without corrections still states them: a factor of 1 and a zone that is null,
        // not missing.
        QCOMPARE(s["corrections"].toObject(),
                 (QJsonObject{{"angle", 0}, {"speedFactor", 1}, {"zone", QJsonValue::Null}}));

        const QJsonObject v = s["volume"].toObject();
        QCOMPARE(v["averageDaily"].toDouble(), 5.0);  // (7 + 3) / 2
        QCOMPARE(v["averageWeekday"].toDouble(), 7.0);
        QCOMPARE(v["averageWeekendDay"].toDouble(), 3.0);
        QCOMPARE(v["wholeWeekdays"].toInt(), 1);
        QCOMPARE(v["wholeWeekendDays"].toInt(), 1);
        const QJsonArray days = v["days"].toArray();
        QCOMPARE(days.size(), 2);  // Sunday is not whole
        const QJsonObject friday = days[0].toObject();
        QCOMPARE(friday["date"].toString(), "2003-06-20");
        QCOMPARE(friday["volume"].toDouble(), 7.0);
        QCOMPARE(friday["split"].toObject()["approachingPercent"].toDouble(), 71.4);  // 5 of 7
        // 07:15-08:15 holds five, 07:00-08:00 four; its busiest quarters two.
        const QJsonObject am = friday["amPeak"].toObject();
        QCOMPARE(am["start"].toString(), "2003-06-20T07:15");
        QCOMPARE(am["volume"].toDouble(), 5.0);
        QCOMPARE(am["busiestQuarter"].toDouble(), 2.0);
        QCOMPARE(am["peakHourFactor"].toDouble(), 0.625);  // 5 / (4 x 2)
        QCOMPARE(am["kFactor"].toDouble(), 0.714);         // 5 / 7
        QCOMPARE(am["split"].toObject(),
                 (QJsonObject{{"approachingPercent", 60}, {"recedingPercent", 40}}));
        const QJsonObject pm = friday["pmPeak"].toObject();
        // The one afternoon vehicle passes at 12:10. One vehicle in the hour and one in its
        // busiest quarter give 1 / (4 x 1) = 0.25, the lowest factor an hour with traffic can
        // have.
        QCOMPARE(pm["start"].toString(), "2003-06-20T12:00");
        QCOMPARE(pm["peakHourFactor"].toDouble(), 0.25);
        // The average weekday is the one Friday; its peak a time of day.
        const QJsonObject average = v["averageWeekdayFigures"].toObject();
        QCOMPARE(average["date"], QJsonValue(QJsonValue::Null));
        QCOMPARE(average["amPeak"].toObject()["start"].toString(), "07:15");
        QCOMPARE(average["amPeak"].toObject()["volume"].toDouble(), 5.0);

        const QJsonObject w = s["weekHours"].toObject();
        QCOMPARE(w["weekdayOccurrences"].toObject()["Fri"].toInt(), 1);
        // Monday was never recorded, yet its hours are among the 168 cells below, so a count of 0
        // here tells an unrecorded hour from an empty one.
        QCOMPARE(w["weekdayOccurrences"].toObject()["Mon"].toInt(), 0);
        const QJsonArray cells = w["cells"].toArray();
        QCOMPARE(cells.size(), 168);
        // Friday 07: 32 40 28 44; rank 0.85 x 3 = 2.55 -> 40 + 0.55 x 4.
        const QJsonObject friday7 = cells[(5 - 1) * 24 + 7].toObject();
        QCOMPARE(friday7["weekday"].toString(), "Fri");
        QCOMPARE(friday7["hour"].toInt(), 7);
        QCOMPARE(friday7["occurrences"].toInt(), 1);
        QCOMPARE(friday7["vehicles"].toInt(), 4);
        QCOMPARE(friday7["vehiclesPerWeek"].toDouble(), 4.0);
        QCOMPARE(friday7["mean"].toDouble(), 36.0);
        QCOMPARE(friday7["p85"].toDouble(), 42.2);
        // 32, 40 and 44 are over 30, and 28 is not: 3 of 4.
        QCOMPARE(friday7["overLimitPercent"].toDouble(), 75.0);
        // Ten over the limit means faster than 40, so the vehicle at exactly 40 is not counted.
        QCOMPARE(friday7["overLimitPlus10"].toInt(), 1);  // 44
        QCOMPARE(friday7["overLimitPlus10PerWeek"].toDouble(), 1.0);
        // Monday at midnight has no vehicles, and a mean of nothing is null rather than 0.
        QCOMPARE(cells[0].toObject()["mean"], QJsonValue(QJsonValue::Null));
        // Friday 07 and Saturday 14 (52) tie: the earlier in the week first.
        QCOMPARE(w["enforcementHours"].toArray(),
                 (QJsonArray{QJsonObject{{"weekday", "Fri"}, {"hour", 7},
                                         {"overLimitPlus10PerWeek", 1}},
                             QJsonObject{{"weekday", "Sat"}, {"hour", 14},
                                         {"overLimitPlus10PerWeek", 1}}}));
    }

    // The angle divides every reading by cos 30; the zone counts Friday
    // 07:00-09:00 against 20, which puts 28 and 30 over too.
    void correctionsAreKeptWithTheSurvey() {
        const double mean = 378.0 / 11;
        const double factor = 1 / std::cos(30 * M_PI / 180);
        // The uncorrected mean is read first, to show that the survey starts without an angle.
        QCOMPARE(statsJson()["all"].toObject()["mean"].toDouble(), rounded1(mean));

        QJsonObject s = statsJson({"--angle", "30"});
        // The expected mean is corrected before it is rounded: 34.3636 x 1.1547 = 39.68, which
        // gives 39.7.
        QCOMPARE(s["all"].toObject()["mean"].toDouble(), rounded1(mean * factor));
        QCOMPARE(s["all"].toObject()["minimum"].toDouble(), rounded1(25 * factor));  // 28.9
        QCOMPARE(s["corrections"].toObject()["angle"].toDouble(), 30.0);
        QCOMPARE(s["corrections"].toObject()["speedFactor"].toDouble(), 1.1547);
        // No option is given this time, so the 30 degrees can only come from what the run before
        // left in the database.
        s = statsJson();
        QCOMPARE(s["corrections"].toObject()["angle"].toDouble(), 30.0);
        QCOMPARE(s["all"].toObject()["mean"].toDouble(), rounded1(mean * factor));

        // An angle of 0 has to be given to undo the kept 30; leaving the option out would keep it.
        // The mean below is back at its uncorrected value.
        s = statsJson({"--angle", "0", "--zone-limit", "20", "--zone-hours", "Mon-Fri 07:00-09:00"});
        QCOMPARE(s["corrections"].toObject(),
                 (QJsonObject{{"angle", 0},
                              {"speedFactor", 1},
                              {"zone", QJsonObject{{"limit", 20}, {"hours", "Mon-Fri 07:00-09:00"}}}}));
        QCOMPARE(s["all"].toObject()["mean"].toDouble(), rounded1(mean));
        QCOMPARE(s["all"].toObject()["overLimit"].toArray()[0].toObject()["count"].toInt(), 9);
        // An angle alone leaves the kept zone; --no-zone takes it off.
        s = statsJson({"--angle", "12.5"});
        QCOMPARE(s["corrections"].toObject()["zone"].toObject()["limit"].toInt(), 20);
        // Taking the zone off must leave the angle of the run before in place, so the two
        // corrections are kept independently.
        s = statsJson({"--no-zone"});
        QCOMPARE(s["corrections"].toObject()["angle"].toDouble(), 12.5);
        QCOMPARE(s["corrections"].toObject()["zone"], QJsonValue(QJsonValue::Null));
        // The angle goes back to 0 before the count: at 12.5 degrees the vehicle at 30 would read
        // about 30.7 and be over the limit. Without zone or angle it is not, and neither is the
        // 28, so 9 falls to 7.
        s = statsJson({"--angle", "0"});
        QCOMPARE(s["all"].toObject()["overLimit"].toArray()[0].toObject()["count"].toInt(), 7);
        QCOMPARE(statsJson()["corrections"].toObject()["angle"].toDouble(), 0.0);
    }

    void wrongCorrections_data() {
        // The rows cover values out of range, values that are no number and options that do not
        // fit together. Some give only part of the message, enough to tell which check refused the
        // line.
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("an angle past 45") << QStringList{"--angle", "46"} << "0 to 45 degrees";
        QTest::newRow("no angle") << QStringList{"--angle", "steep"} << "--angle must be degrees";
        QTest::newRow("hours no day has")
            << QStringList{"--zone-limit", "20", "--zone-hours", "Fri-Mon 25:00-26:00"}
            << "--zone-hours: ";
        QTest::newRow("a limit without hours")
            << QStringList{"--zone-limit", "20"} << "--zone-limit and --zone-hours go together";
        QTest::newRow("hours without a limit")
            << QStringList{"--zone-hours", "Mon 07:00-08:00"} << "go together";
        QTest::newRow("no limit") << QStringList{"--zone-limit", "0", "--zone-hours",
                                                 "Mon 07:00-08:00"}
                                  << "--zone-limit must be a whole speed";
        QTest::newRow("a zone and none")
            << QStringList{"--no-zone", "--zone-limit", "20", "--zone-hours", "Mon 07:00-08:00"}
            << "not both";
    }
    void wrongCorrections() {
        QFETCH(QStringList, line);
        QFETCH(QString, message);
        const Run run = stats(line + QStringList{"--json"});
        // Every mistake in a correction gives 64 here, a number out of range such as 46 degrees
        // included.
        QCOMPARE(run.status, 64);
        QVERIFY2(run.err.startsWith("vimbel-cli: stats: ") && run.err.contains(message),
                 qPrintable(run.err));
        QCOMPARE(run.out, QByteArray());
        // Nothing was kept.
        QCOMPARE(statsJson()["corrections"].toObject()["angle"].toDouble(), 0.0);
    }

    // The database is made read-only by a mount, which needs private mounts; where the system has
    // none the test is skipped, not failed.
    void aDatabaseThatCannotKeepThemStillGivesTheStudy() {
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        {
            // The mount lives only inside this block, so the last check reads the database after
            // the mount object is gone.
            testing::Mounted mount;
            QVERIFY(mount.readOnly(db_));
            // Called directly because statsJson() would treat the expected warning as a failure
            // and return nothing.
            const Run run = stats({"--angle", "30", "--json"});
            QCOMPARE(run.status, 0);
            QVERIFY2(run.err.startsWith("vimbel-cli: stats: warning: ") &&
                         run.err.count(u'\n') == 1,
                     qPrintable(run.err));
            // The study on standard output uses the 30 degrees although they could not be stored,
            // so the warning costs the reader no figures.
            const QJsonObject s = QJsonDocument::fromJson(run.out).object();
            QCOMPARE(s["corrections"].toObject()["angle"].toDouble(), 30.0);
            QCOMPARE(s["all"].toObject()["mean"].toDouble(),
                     rounded1(378.0 / 11 / std::cos(30 * M_PI / 180)));
        }
        // A later run finds no angle, which shows that the correction held for that one study
        // only.
        QCOMPARE(statsJson()["corrections"].toObject()["angle"].toDouble(), 0.0);
    }

    // The printed tables one after another: the volume, the peaks, the
    // hours of the week and the enforcement hours after the dates.
    void stackedTablesAndText() {
        const Run all = stats({"--csv", "--table", "all"});
        QCOMPARE(all.status, 0);
        // The line ends on both sides pin a complete row, and the last field is the number of
        // whole days the 5.0 is averaged over.
        QVERIFY2(all.out.contains("\r\nAverage daily traffic,5.0,2\r\n"), all.out.constData());
        QVERIFY(all.out.contains("\r\nFri,07:00,1,4,4.0,36.0,42.2,75.0 %,1,1.0\r\n"));
        // The same figures as the Friday row of the week's hours, with the rank in front.
        QVERIFY(all.out.contains("\r\n1,Fri,07:00,1,4,4.0,36.0,42.2,75.0 %,1,1.0\r\n"));
        // The enforcement table comes last and holds just the two hours that have a vehicle ten
        // over, so its second row closes the output.
        QVERIFY(all.out.endsWith("\r\n2,Sat,14:00,1,1,1.0,52.0,52.0,100.0 %,1,1.0\r\n"));
        const Run text = stats({});
        QCOMPARE(text.status, 0);
        for (const char* caption :
             {"\nTraffic volume, whole days:\n", "\nPeak hours:\n", "\nEnforcement hours:\n"}) {
            QVERIFY2(text.out.contains(caption), caption);
        }
    }

    // The tidy tables read back by Python's csv reader: typed, rectangular.
    void tidyTablesReadBack_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("first");  // the first row, as JSON
        // One row for each of 7 x 24 hours. The first is Monday at midnight, where counts are 0
        // and the figures that need vehicles or recorded hours are null.
        QTest::newRow("weekhours")
            << "weekhours" << 168
            << R"(["062003-A","Mon",0,0,0,null,null,null,null,0,null,null,"MPH"])";
        QTest::newRow("volume") << "volume" << 5
                                << R"(["062003-A","day","2003-06-20","Fri",1,7,71.4,28.6])";
        QTest::newRow("peaks")
            << "peaks" << 6
            << R"(["062003-A","day","2003-06-20","Fri","AM","07:15",5,2,0.625,0.714,60,40])";
    }
    void tidyTablesReadBack() {
        QFETCH(QString, table);
        QFETCH(int, rows);
        QFETCH(QString, first);
        // A machine without Python skips the test, since the point is to have the tables read by a
        // program other than this one.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            QSKIP("no python3 here");
        }
        const QString csv = dir_.filePath(table + QStringLiteral(" table.csv"));
        const Run run = testing::runCli(
            {"stats", kBatch, "--db", db_, "--csv", "--table", table}, csv);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QProcess reader;
        reader.start(python, {QStringLiteral(VIMBEL_READ_TIDY), csv});
        // This is false both when the reader runs longer than a minute and when it never started,
        // so the exit code below is looked at only after a finished run.
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonObject back = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QCOMPARE(back["rows"].toInt(), rows);
        // Both sides are compared as JSON values, so a number that came back as text, or an empty
        // field that did not come back as null, would fail.
        QCOMPARE(back["first"].toArray(), QJsonDocument::fromJson(first.toUtf8()).array());
        if (table == QLatin1String("weekhours")) {
            // The counts over all 168 hours add up to the 11 vehicles stored, so none is lost and
            // none falls into two hours.
            QCOMPARE(back["sums"].toObject()["vehicles"].toInt(), int(kSurvey.size()));
            // Only the two enforcement hours have a rank, 1 and 2; a further ranked hour would
            // raise the sum above 3.
            QCOMPARE(back["sums"].toObject()["enforcement_rank"].toInt(), 1 + 2);
        }
    }
};

QTEST_GUILESS_MAIN(CliStudyTest)
#include "test_cli_study.moc"
