// The study's traffic volume, hours of the week and corrections against
// figures worked out by hand from one small survey: Monday 23 and Tuesday
// 24 June 2003 whole, Wednesday until 06:00, posted limit 30 MPH.
#include "stats/spot_compare.h"
#include "stats/spot_speed.h"
#include "stats/study_corrections.h"
#include "store/maintenance_steps.h"
#include "store/schema.h"
#include "store/survey_copy.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vimbel;

namespace {

// One stored reading: the date is ISO text, the time hours and minutes, the direction "+" for
// approaching or "-" for receding, and the speed a whole number.
struct Vehicle {
    const char* date;
    const char* time;
    const char* direction;
    int speed;
};

// The expected numbers in the tests below are worked out from these rows, so a change to one
// vehicle moves many of them. There are 13 vehicles, nine on Monday, three on Tuesday and one on
// Wednesday, with speeds summing to 452. Several sit on an edge on purpose: 30 equals the limit,
// 40 is exactly 10 over it, and 07:00 and 08:00 are the two ends of the school zone.
const std::vector<Vehicle> kWeek = {
    {"2003-06-23", "06:40", "+", 30}, {"2003-06-23", "07:10", "+", 35},
    {"2003-06-23", "07:20", "+", 40}, {"2003-06-23", "07:25", "-", 28},
    {"2003-06-23", "07:40", "+", 45}, {"2003-06-23", "08:05", "-", 50},
    {"2003-06-23", "08:10", "+", 20}, {"2003-06-23", "17:00", "-", 33},
    {"2003-06-23", "23:50", "+", 36}, {"2003-06-24", "00:05", "+", 25},
    {"2003-06-24", "07:00", "-", 25}, {"2003-06-24", "08:00", "-", 25},
    {"2003-06-25", "05:00", "+", 60},
};

// Stores the same vehicles under whichever batch number is given, so that one database can hold
// several identical surveys. The Summary row's start and stop times matter as much as the
// vehicles: they make Monday and Tuesday whole days and end Wednesday at 06:00.
void storeSurvey(Database& db, const QString& batch) {
    Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                        "Violation_Alert, Radar_Mode) VALUES (?1, '06/23/2003', "
                                        "'00:00', '30', 'MPH')"));
    header.bind(1, batch).run();
    Statement summary(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, "
                                         "Start_Time, Stop_Date, Stop_Time) VALUES (?1, "
                                         "'06/23/03', '12:00 AM', '06/25/03', '06:00 AM')"));
    summary.bind(1, batch).run();
    // Offset is 0 for every vehicle, so the hour a vehicle falls into can only come from its Time
    // and Date texts.
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "(?1, 0, ?2, ?3, ?4, ?5)"));
    for (const Vehicle& v : kWeek) {
        insert.bind(1, batch).bind(2, v.direction).bind(3, v.speed).bind(4, v.time).bind(5, v.date);
        insert.run();
    }
}

// Absolute tolerance, for figures such as 600.0 / 9 that are reached by a different order of
// operations than in the study and may differ in the last bits.
bool near(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}

// Index into the week's cells, where weekday 1 is Monday and hour runs from 0 to 23. Wednesday
// 05:00 is (3 - 1) * 24 + 5 = 53.
int cell(int weekday, int hour) {
    return (weekday - 1) * 24 + hour;
}

SchoolZone zone20(const QString& hours) {
    SchoolZone zone{20, {}};
    // QVERIFY returns without a value when it fails, so it cannot be used in a function that
    // returns a zone; qFatal ends the run instead.
    if (!parseZoneHours(hours, zone.periods).ok) {
        qFatal("bad zone hours in the test");
    }
    return zone;
}

}  // namespace

// The tests share survey "W" and only read it. Corrections are passed in as an argument rather
// than kept with the survey, because a kept angle or zone would come back in the later studies
// that name none.
class StudyFiguresTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;

  private slots:
    void initTestCase() {
        path_ = dir_.filePath(QStringLiteral("survey.mdb"));
        createEmptyDatabase(path_);
        Database db = Database::open(path_);
        storeSurvey(db, QStringLiteral("W"));
    }

    void trafficVolume() {
        // Without corrections in the call, the study takes those kept with the survey, and "W" has
        // none.
        const SpotSpeedStudy s = computeSpotSpeedStudy(Database::open(path_), "W");
        const TrafficVolume& v = s.volume;
        QCOMPARE(v.days.size(), size_t(2));  // Wednesday is not whole
        QCOMPARE(v.weekdays, 2);
        QCOMPARE(v.weekendDays, 0);
        // Only whole days count: (9 + 3) / 2 = 6. Wednesday's one vehicle is left out.
        QVERIFY(near(*v.averageDaily, 6.0));
        QVERIFY(near(*v.averageWeekday, 6.0));
        // No weekend day was surveyed, so there is no average at all, not an average of zero.
        QVERIFY(!v.averageWeekendDay);

        // Monday: the morning's busiest hour starts at a quarter past seven.
        const DayVolume& monday = v.days[0];
        QCOMPARE(monday.date, QDate(2003, 6, 23));
        QCOMPARE(monday.volume, 9.0);
        QVERIFY(near(monday.split->approachingPercent, 600.0 / 9));
        // From 07:15 to 08:15 the quarters hold 2, 1, 0 and 2 vehicles, 5 in all. The peak hour
        // factor is 5 / (4 x 2) = 0.625, the K factor the hour's share of the day, 5 of 9, and
        // three of the five are approaching.
        const PeakHour& am = *monday.morningPeak;
        QCOMPARE(am.start, QTime(7, 15));
        QCOMPARE(am.volume, 5.0);
        QCOMPARE(am.busiestQuarter, 2.0);
        QVERIFY(near(am.peakHourFactor, 0.625));
        QVERIFY(near(am.kFactor, 5.0 / 9));
        QVERIFY(near(am.split.approachingPercent, 60.0));
        QVERIFY(near(am.split.recedingPercent, 40.0));
        // The afternoon's runs past midnight into Tuesday's first vehicle.
        const PeakHour& pm = *monday.afternoonPeak;
        // 23:15 is the earliest start whose hour reaches both the 23:50 and the 00:05 vehicle; one
        // quarter sooner would end at midnight and miss the second.
        QCOMPARE(pm.start, QTime(23, 15));
        QCOMPARE(pm.volume, 2.0);
        QVERIFY(near(pm.peakHourFactor, 0.5));
        QVERIFY(near(pm.split.approachingPercent, 100.0));

        // Tuesday: a tie of one vehicle goes to the earliest hour; no
        // vehicle in the afternoon is no afternoon peak.
        const DayVolume& tuesday = v.days[1];
        QCOMPARE(tuesday.morningPeak->start, QTime(0, 0));
        // One vehicle in the hour, and so in its busiest quarter: 1 / (4 x 1).
        QVERIFY(near(tuesday.morningPeak->peakHourFactor, 0.25));
        QVERIFY(!tuesday.afternoonPeak);

        // The average weekday: each quarter hour averaged over the two.
        const DayVolume& average = *v.averageWeekdayVolume;
        // An average belongs to no calendar day, so its date is left invalid.
        QVERIFY(!average.date.isValid());
        QVERIFY(near(average.volume, 6.0));
        QCOMPARE(average.morningPeak->start, QTime(7, 15));
        // The quarters from 07:15 hold 2, 1, 0 and 3 vehicles over the two days, which averages to
        // 1, 0.5, 0 and 1.5, together 3. The factor is then 3 / (4 x 1.5) = 0.5. Of the six
        // vehicles behind it, three are approaching.
        QVERIFY(near(average.morningPeak->volume, 3.0));
        QVERIFY(near(average.morningPeak->peakHourFactor, 0.5));
        QVERIFY(near(average.morningPeak->kFactor, 0.5));
        QVERIFY(near(average.morningPeak->split.approachingPercent, 50.0));
        QCOMPARE(average.afternoonPeak->start, QTime(23, 15));
        // Half a vehicle from Monday's 23:50 and half from Tuesday's 00:05.
        QVERIFY(near(average.afternoonPeak->volume, 1.0));
    }

    void hoursOfTheWeek() {
        const SpotSpeedStudy s = computeSpotSpeedStudy(Database::open(path_), "W");
        const WeekHours& w = s.weekHours;
        // Here Wednesday counts as having occurred, although it is not whole and the daily volumes
        // leave it out.
        QCOMPARE(w.weekdayOccurrences, (std::array<qint64, 7>{1, 1, 1, 0, 0, 0, 0}));
        const WeekHour& monday7 = w.cells[size_t(cell(1, 7))];
        QCOMPARE(monday7.weekday, 1);
        QCOMPARE(monday7.hour, 7);
        QCOMPARE(monday7.occurrences, 1);
        QCOMPARE(monday7.vehicles, 4);
        QVERIFY(near(*monday7.mean, 37.0));
        // Sorted speeds 28, 35, 40, 45: the 85th percentile lies at 0.85 x 3 = 2.55 steps from the
        // first, so it is 40 + 0.55 x 5 = 42.75.
        QVERIFY(near(*monday7.p85, 42.75));
        QCOMPARE(monday7.overLimit, 3);
        QVERIFY(near(*monday7.overLimitPercent, 75.0));
        // Only 45 counts. The vehicle at 40 is exactly 10 over the limit, which is not more than
        // 10 over.
        QCOMPARE(monday7.overLimitPlus10, 1);
        QVERIFY(near(*monday7.overLimitPlus10PerWeek, 1.0));
        // Wednesday's hours after the survey stopped never occurred.
        QCOMPARE(w.cells[size_t(cell(3, 5))].occurrences, 1);
        QCOMPARE(w.cells[size_t(cell(3, 6))].occurrences, 0);
        QVERIFY(!w.cells[size_t(cell(3, 6))].vehiclesPerWeek);
        QVERIFY(!w.cells[size_t(cell(4, 7))].mean);
        // Each of these hours has one vehicle more than 10 over the limit: 45, 50 and 60.
        QCOMPARE(w.enforcementHours, (std::vector<int>{cell(1, 7), cell(1, 8), cell(3, 5)}));
    }

    // Each vehicle against the limit in force at its time: 20 MPH on
    // weekdays from 07:00 to 08:00, Tuesday's 07:00 inside, its 08:00 not.
    void schoolZone() {
        // The first value is the sign angle, and 0 leaves the speeds as read.
        const SpotCorrections zoned{0, zone20(QStringLiteral("Mon-Fri 07:00-08:00"))};
        const SpotSpeedStudy plain = computeSpotSpeedStudy(Database::open(path_), "W", {}, 5,
                                                           SpotCorrections{});
        const SpotSpeedStudy s = computeSpotSpeedStudy(Database::open(path_), "W", {}, 5, zoned);
        QCOMPARE(plain.all->overLimit[0].count, 7);
        // The zone adds Monday's 28 and Tuesday's 25 at 07:00. Tuesday's 25 at 08:00 still meets
        // the limit of 30, since a period includes its start but not its end.
        QCOMPARE(s.all->overLimit[0].count, 9);
        QCOMPARE(plain.all->overLimit[2].count, 3);
        // More than 10 over the limit in force: 45, 50 and 60 without the zone, joined by 35 and
        // 40 once 07:00 to 08:00 is held to 20.
        QCOMPARE(s.all->overLimit[2].count, 5);
        // A zone changes the limit a vehicle is held against, never its speed.
        QCOMPARE(s.all->mean, plain.all->mean);
        QCOMPARE(s.weekHours.cells[size_t(cell(1, 7))].overLimit, 4);
        QCOMPARE(s.weekHours.cells[size_t(cell(1, 7))].overLimitPlus10, 3);
        QCOMPARE(s.weekHours.cells[size_t(cell(2, 7))].overLimit, 1);
        QCOMPARE(s.weekHours.cells[size_t(cell(2, 8))].overLimit, 0);
        // All five vehicles of this hour, four on Monday and one on Tuesday, are faster than 20.
        QCOMPARE(*s.hours[7].overLimitPercent, 100.0);
        QCOMPARE(s.corrections, zoned);
    }

    void signAngle_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("over");  // vehicles faster than 30 once corrected
        QTest::newRow("square to the traffic") << 0.0 << 1.0 << qint64(7);
        // 26 x 2 / sqrt(3) = 30.02: every reading of 26 and up is over 30.
        QTest::newRow("30 degrees") << 30.0 << 2.0 / std::sqrt(3.0) << qint64(9);
    }
    void signAngle() {
        QFETCH(double, angle);
        QFETCH(double, factor);
        QFETCH(qint64, over);
        const SpotSpeedStudy s = computeSpotSpeedStudy(Database::open(path_), "W", {}, 5,
                                                       SpotCorrections{angle, {}});
        // Every speed is scaled by one factor, 1 / cos(angle), so the mean and the extremes scale
        // with it.
        QVERIFY(near(s.all->mean, 452.0 / 13 * factor));
        QVERIFY(near(s.all->maximum, 60 * factor));
        QVERIFY(near(s.all->minimum, 20 * factor));
        QCOMPARE(s.all->overLimit[0].count, over);
        QVERIFY(near(*s.weekHours.cells[size_t(cell(1, 7))].mean, 37.0 * factor));
        if (angle == 0) {
            // 20, 25 x 3, 28, 30, 33, 35, ...: 24-33 holds six.
            QCOMPARE(s.all->speedFactor, 1.0);
            // 25-34 holds six as well; of equal paces the lowest is taken.
            QCOMPARE(s.all->pace.low, 24);
            QCOMPARE(s.all->pace.count, 6);
        } else {
            // Corrected whole speeds 23, 28 x 3, 32, 34, 38, 40, 41, ...
            QCOMPARE(s.all->pace.low, 23);
            QCOMPARE(s.all->pace.count, 5);
        }
    }

    // An angle that is too large stops the study with an exception; it is not clamped to the
    // nearest allowed one.
    void outOfRangeAngleIsRefused() {
        QVERIFY_THROWS_EXCEPTION(StudyRefused,
                                 computeSpotSpeedStudy(Database::open(path_), "W", {}, 5,
                                                       SpotCorrections{45.5, {}}));
    }

    void zoneHours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");  // empty: refused
        QTest::newRow("school days") << "Mon-Fri 07:00-09:00,14:00-16:00"
                                     << "Mon-Fri 07:00-09:00,14:00-16:00";
        // The second column is the normal form: short day names in week order, whatever the case
        // or length they were typed in. 24:00 is accepted as the end of a period.
        QTest::newRow("whole names, odd case")
            << "monday,WED 08:00-09:00; Sat 10:00-24:00" << "Mon,Wed 08:00-09:00; Sat 10:00-24:00";
        // A run of days may wrap round the week's end, and is written back in order from Monday,
        // so it splits in two.
        QTest::newRow("a run over the weekend") << "Fri-Mon 06:00-07:00"
                                                << "Mon,Fri-Sun 06:00-07:00";
        QTest::newRow("no hours") << "Mon-Fri" << "";
        QTest::newRow("no such day") << "Mon-Fry 07:00-08:00" << "";
        // Hours, unlike days, may not wrap: the end must come after the start.
        QTest::newRow("past midnight") << "Mon 23:00-01:00" << "";
        QTest::newRow("no such hour") << "Fri-Mon 25:00-26:00" << "";
        QTest::newRow("empty") << "  " << "";
    }
    void zoneHours() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        std::vector<ZonePeriod> periods;
        const Outcome read = parseZoneHours(text, periods);
        QCOMPARE(read.ok, !written.isEmpty());
        if (read.ok) {
            QCOMPARE(zoneHoursText(periods), written);
        } else {
            // A refusal has to carry a reason.
            QVERIFY(!read.why.isEmpty());
        }
    }

    // Kept with the survey, they come back with the next study; the
    // survey's deletion takes them with it.
    void keptWithTheSurvey() {
        // Works on databases of its own, because what it keeps and deletes would change the
        // studies the other tests make of "W".
        const QString path = dir_.filePath(QStringLiteral("kept.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeSurvey(db, QStringLiteral("K"));
        storeSurvey(db, QStringLiteral("L"));
        QCOMPARE(readStudyCorrections(db, "K"), SpotCorrections{});
        const SpotCorrections kept{30, zone20(QStringLiteral("Mon-Fri 07:00-08:00"))};
        keepStudyCorrections(db, "K", kept);
        QCOMPARE(readStudyCorrections(db, "K"), kept);
        // Corrections belong to one batch; "L" holds the same vehicles and must stay untouched.
        QCOMPARE(readStudyCorrections(db, "L"), SpotCorrections{});
        QCOMPARE(computeSpotSpeedStudy(db, "K").corrections, kept);
        // The list has entries only for surveys with something kept, so "L" does not appear.
        QCOMPARE(readEveryStudyCorrections(db),
                 (std::map<QString, SpotCorrections>{{QStringLiteral("K"), kept}}));
        // A copy into another database takes them along with the survey.
        const QString other = dir_.filePath(QStringLiteral("other.mdb"));
        createEmptyDatabase(other);
        QCOMPARE(copySurveys(path, other).copied, QStringList({"K", "L"}));
        QCOMPARE(readStudyCorrections(Database::open(other), "K"), kept);
        QCOMPARE(readStudyCorrections(Database::open(other), "L"), SpotCorrections{});
        QVERIFY(db.tableExists(studyCorrectionsTable()));
        deleteSurvey(db, "K");
        QCOMPARE(readStudyCorrections(db, "K"), SpotCorrections{});
        keepStudyCorrections(db, "L", kept);
        // Keeping empty corrections clears the earlier ones.
        keepStudyCorrections(db, "L", SpotCorrections{});
        QCOMPARE(readStudyCorrections(db, "L"), SpotCorrections{});
    }

    void comparisonNamesTheAngles() {
        // Both studies are of the same vehicles, so the angle is the only difference between them.
        Database db = Database::open(path_);
        const SpotComparison c =
            compareStudies({computeSpotSpeedStudy(db, "W", {}, 5, SpotCorrections{}),
                            computeSpotSpeedStudy(db, "W", {}, 5, SpotCorrections{30, {}})});
        QVERIFY2(c.warnings.join(u'\n').contains(
                     QStringLiteral("Different sign angles: W no angle, W 30°")),
                 qPrintable(c.warnings.join(u'\n')));
        // One limit for both, each counted with its own corrected speeds.
        QCOMPARE(c.overLimit[0].count, 7);
        // The index here is the study, not a step above the limit as in a study's own overLimit.
        // The counts are the ones signAngle expects for 0 and 30 degrees.
        QCOMPARE(c.overLimit[1].count, 9);
    }
};

QTEST_GUILESS_MAIN(StudyFiguresTest)
#include "test_study_figures.moc"
