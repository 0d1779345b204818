// The spot speed study against figures worked out by hand from small
// surveys: measured percentiles for odd and even counts, the pace and its
// ties, one vehicle, one speed, a KPH survey; the filters and what they
// leave out; hours, dates and whole days; and the before/after tests.
#include "stats/spot_compare.h"
#include "stats/spot_speed.h"
#include "stats/spot_tables.h"
#include "store/schema.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vimbel;

using Speeds = QList<int>;
using Expected = QList<double>;  // mean, sd (-1: none), p15, p50, p85, p95, p98

namespace {

// Turns a list of speeds into the (speed, count) pairs that speedFiguresOf takes. Repeated speeds
// merge into one pair, so {40, 40, 40} becomes {(40, 3)}, and the map's key order leaves the pairs
// sorted by ascending speed whatever the order of the list.
std::vector<std::pair<qint64, qint64>> tally(const Speeds& speeds) {
    std::map<qint64, qint64> counts;
    for (int s : speeds) {
        ++counts[s];
    }
    return {counts.begin(), counts.end()};
}

// The tolerance is absolute, not relative, so an expected figure must be written to better than
// six decimals or as an expression such as std::sqrt(19.7). A NaN on either side compares false
// and fails the check.
bool near(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}

// A survey from Friday 20 June at 22:00 to Monday 23 June at 01:30 of the
// given year: the Saturday and Sunday are whole days (in 2003; the dates
// fall on other weekdays in other years).
struct Vehicle {
    const char* date;
    const char* time;
    const char* direction;
    // A QVariant rather than an int, so that a row can hold a missing speed ({}) or a number too
    // large for 32 bits.
    QVariant speed;
};

// Writes one survey as the three kinds of row a study is computed from: a Header, a Summary that
// gives the span, and one Veh_Data row per vehicle. The span is fixed, so just the year, the mode
// and the vehicles vary between callers. The tables must already exist, so createEmptyDatabase
// comes first.
void storeSurvey(Database& db, const QString& batch, const QString& mode, int year,
                 const std::vector<Vehicle>& vehicles) {
    // The padding matters for years such as 2003: 2003 % 100 is 3, which must be stored as "03".
    // For 2099 it gives "99".
    const QString yy = QString::number(year % 100).rightJustified(2, u'0');
    Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                        "Violation_Alert, Radar_Mode) VALUES (?1, ?2, "
                                        "'22:00', '35', ?3)"));
    // The Header's date carries the four-digit year while the Summary's dates below carry two
    // digits, so a study cannot learn the century from the Summary alone.
    header.bind(1, batch).bind(2, QStringLiteral("06/20/%1").arg(year)).bind(3, mode);
    header.run();
    Statement summary(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, "
                                         "Start_Time, Stop_Date, Stop_Time) VALUES (?1, ?2, "
                                         "'10:00 PM', ?3, '01:30 AM')"));
    summary.bind(1, batch).bind(2, QStringLiteral("06/20/") + yy).bind(3, "06/23/" + yy);
    summary.run();
    // The offset is 0 for all vehicles stored here, so vehicles given the same date and time pass
    // in the same second. That is harmless without a minimum headway; with one, it decides who
    // counts as following closely.
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "(?1, 0, ?2, ?3, ?4, ?5)"));
    // One prepared statement serves all the rows. The five parameters are bound anew on each pass,
    // so nothing from the previous vehicle carries over.
    for (const Vehicle& v : vehicles) {
        QString date = QString::fromLatin1(v.date);
        // Plain text replacement, not date arithmetic: "YYYY-13-45" becomes "2003-13-45" and
        // reaches the table as a date that cannot be read.
        date.replace(QStringLiteral("YYYY"), QString::number(year));
        insert.bind(1, batch).bind(2, v.direction).bind(3, v.speed).bind(4, v.time).bind(5, date);
        insert.run();
    }
}

// Nine rows, six of them usable: two have no usable speed and one has no real date. By direction
// the six are + 30, 40, 50, then - 42, 3, and ? 25. By day they are one on Friday, three on
// Saturday, one on Sunday and one on Monday. The expected figures of several tests below rest on
// these counts, so a change here means working them out again.
const std::vector<Vehicle> kWeekend = {
    {"YYYY-06-20", "22:10", "+", 30}, {"YYYY-06-21", "07:15", "+", 40},
    {"YYYY-06-21", "07:45", "-", 42}, {"YYYY-06-21", "12:00", "?", 25},
    {"YYYY-06-22", "07:05", "+", 50}, {"YYYY-06-23", "01:00", "-", 3},
    {"YYYY-06-23", "01:20", "+", {}}, {"YYYY-06-23", "01:25", "+", qint64(5000000000)},
    {"YYYY-13-45", "01:25", "+", 33},
};

// A stream of vehicles one second apart at most, all in the first minute of
// 21 June 2003, for the minimum headway: offset, direction, speed.
struct Passing {
    qint64 offset;
    const char* direction;
    QVariant speed;
};

// By stream the offsets are + 0, 3, 5, 5, 9, 12, 13, then - 1, 3, 6, and 7, 8 for "?" and "x"
// together. The gaps between neighbours within a stream are what the headway rows below count, so
// moving one vehicle changes the gap after it as well.
const std::vector<Passing> kStream = {
    {0, "+", 30},  {1, "-", 40}, {3, "+", 31},  {3, "-", 41}, {5, "+", 32}, {5, "+", 33},
    {6, "-", 42},  {7, "?", 20}, {8, "x", 21},  {9, "+", 34}, {12, "+", {}}, {13, "+", 35},
};

// Stores kStream in its own order or reversed. Reversed, the row order disagrees with the offsets,
// so a study that took rows as they come would measure wrong gaps. The two + vehicles at offset 5
// swap places too, which alters no count at 3 s because both are left out either way.
void storeStream(Database& db, bool backwards) {
    Statement(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                 "Violation_Alert, Radar_Mode) VALUES ('S', '06/21/2003', "
                                 "'00:00', '35', 'MPH')"))
        .run();
    Statement(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, Start_Time, "
                                 "Stop_Date, Stop_Time) VALUES ('S', '06/21/03', '12:00 AM', "
                                 "'06/21/03', '12:01 AM')"))
        .run();
    // All rows share one date and the time 00:00, so the offset alone tells the vehicles apart in
    // time.
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "('S', ?1, ?2, ?3, '00:00', '2003-06-21')"));
    for (size_t i = 0; i < kStream.size(); ++i) {
        // The mirrored index runs from the last element down to 0. It cannot wrap below zero, as i
        // stays under size().
        const Passing& v = kStream[backwards ? kStream.size() - 1 - i : i];
        insert.bind(1, v.offset).bind(2, v.direction).bind(3, v.speed);
        insert.run();
    }
}

// Parses the text as a clock reading, which Qt takes as local time, then relabels it as UTC
// without shifting the digits. Converting with toUTC() instead would move the hour by the
// machine's offset, and the tests would then depend on its time zone.
QDateTime at(const char* iso) {
    QDateTime when = QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
    when.setTimeSpec(Qt::UTC);
    return when;
}

}  // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, which supplies its rows. Tests that need a database create their own in a temporary
// directory, so they share no stored state and can run singly or in any order.
class SpotSpeedTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the speeds and figures worked out apart from the code. The standard deviation
    // is the sample one, divided by n - 1: for 30, 32, 35, 38, 41 the squared distances from 35.2
    // add up to 78.8, and 78.8 / 4 = 19.7. Percentiles sit at rank p x (n - 1), counted from 0,
    // with a straight line between neighbours.
    void figuresByHand_data() {
        QTest::addColumn<Speeds>("speeds");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<Expected>("expected");
        QTest::addColumn<int>("paceLow");
        QTest::addColumn<int>("paceCount");
        // Over means strictly faster than the limit: in the first row 35 itself does not count, so
        // 38 and 41 give 2 of 5, or 40 percent.
        QTest::addColumn<double>("overLimit");  // percent over 35 (MPH) or 60 (KPH)
        // Ranks k/100 x 4: P15 0.6 -> 30 + 0.6 x 2; P85 3.4 -> 38 + 0.4 x 3. Paces
        // 29-38, 30-39 and 32-41 all hold 4: the lowest start wins.
        QTest::newRow("odd count, tied pace")
            << Speeds{30, 32, 35, 38, 41} << "MPH"
            << Expected{35.2, std::sqrt(19.7), 31.2, 35, 39.2, 40.4, 40.76} << 29 << 4 << 40.0;
        // Ranks x 3: P50 1.5 -> 22 + 0.5 x 2; P85 2.55 -> 24 + 0.55 x 6. Every
        // pace from 15-24 to 21-30 holds 3: 15-24 is the lowest.
        QTest::newRow("even count")
            << Speeds{20, 22, 24, 30} << "MPH"
            << Expected{24, std::sqrt(56.0 / 3), 20.9, 23, 27.3, 29.1, 29.64} << 15 << 3 << 0.0;
        // 24-33 is the lowest of the paces holding 31, 32 and 33.
        QTest::newRow("pace past a lone slow vehicle")
            << Speeds{20, 31, 32, 33} << "MPH"
            << Expected{29, std::sqrt(110.0 / 3), 24.95, 31.5, 32.55, 32.85, 32.94} << 24 << 3
            << 0.0;
        // A single speed is its own value at all percentiles but has no spread, hence the -1. The
        // lowest ten-wide pace that still reaches 33 is 24-33.
        QTest::newRow("one vehicle")
            << Speeds{33} << "MPH" << Expected{33, -1, 33, 33, 33, 33, 33} << 24 << 1 << 0.0;
        // Here the spread exists and is 0, unlike the single vehicle's, which does not exist. The
        // lowest pace holding 40 is 31-40.
        QTest::newRow("all at one speed")
            << Speeds{40, 40, 40, 40, 40, 40, 40} << "MPH" << Expected{40, 0, 40, 40, 40, 40, 40}
            << 31 << 7 << 100.0;
        // No pace starts below zero: 0-9 holds the crawling vehicles.
        QTest::newRow("crawling") << Speeds{2, 3} << "MPH"
                                  << Expected{2.5, std::sqrt(0.5), 2.15, 2.5, 2.85, 2.95, 2.98} << 0
                                  << 2 << 0.0;
        // A 16 KPH pace: 50-65 and 51-66 both hold 3, no lower one does.
        QTest::newRow("KPH") << Speeds{50, 60, 65, 66} << "KPH"
                             << Expected{60.25, std::sqrt(160.75 / 3), 54.5, 62.5, 65.55, 65.85,
                                         65.94}
                             << 50 << 3 << 50.0;
    }
    void figuresByHand() {
        QFETCH(Speeds, speeds);
        QFETCH(QString, unit);
        QFETCH(Expected, expected);
        QFETCH(int, paceLow);
        QFETCH(int, paceCount);
        QFETCH(double, overLimit);
        // The limit follows the unit, so the row's overLimit must be worked out against 60 for KPH
        // and 35 otherwise.
        const qint64 limit = unit == QLatin1String("KPH") ? 60 : 35;
        // The last argument is the width of the speed bins. It affects the bins alone; the
        // percentiles and the pace come from the tallied speeds themselves.
        const SpeedFigures f = speedFiguresOf(tally(speeds), unit, limit, 5);
        QCOMPARE(f.count, speeds.size());
        QVERIFY2(near(f.mean, expected[0]), qPrintable(QString::number(f.mean)));
        // Without a standard deviation the sample sizes cannot be worked out either, so all three
        // must be absent together.
        if (expected[1] < 0) {
            QVERIFY(!f.standardDeviation);
            QVERIFY(!f.sampleForMean && !f.sampleFor85);
        } else {
            // The optional is tested before it is read, so a missing value fails the check instead
            // of being dereferenced.
            QVERIFY(f.standardDeviation && near(*f.standardDeviation, expected[1]));
        }
        // In the same order as entries 2 to 6 of the expected list, hence the i + 2 below. The
        // number after P in a failure message is the index into this array, so P0 stands for p15.
        const double percentiles[] = {f.p15, f.p50, f.p85, f.p95, f.p98};
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(near(percentiles[i], expected[i + 2]),
                     qPrintable(QStringLiteral("P%1 %2").arg(i).arg(percentiles[i])));
        }
        // Both ends of a pace belong to it, so a width of 10 that starts at 24 ends at 33, not 34.
        const int width = unit == QLatin1String("KPH") ? 16 : 10;
        QCOMPARE(f.pace.low, paceLow);
        QCOMPARE(f.pace.high, paceLow + width - 1);
        QCOMPARE(f.pace.count, paceCount);
        // Vehicles in, below and above the pace must account for all of them, which catches a
        // vehicle at an edge being counted twice or dropped.
        QVERIFY(near(f.pace.percent + f.pace.belowPercent + f.pace.abovePercent, 100));
        // Entry 0 is the share over the limit itself; the entries after it use higher thresholds.
        QVERIFY(near(f.overLimit[0].percent, overLimit));
        QCOMPARE(f.atOrUnderLimit, f.count - f.overLimit[0].count);
        // The bins must cover the speeds without gap or overlap, so their counts add up to the
        // total and the running percentage ends at 100.
        qint64 binned = 0;
        for (const SpeedBin& bin : f.bins) {
            binned += bin.count;
        }
        QCOMPARE(binned, f.count);
        QVERIFY(near(f.bins.back().cumulativePercent, 100));
    }

    // Checks what the table-driven test leaves out for the same five speeds: the higher
    // thresholds, the sample sizes needed and the bins themselves.
    void oddSurveyInDetail() {
        const SpeedFigures f = speedFiguresOf(tally({30, 32, 35, 38, 41}), "MPH", 35, 5);
        QCOMPARE(f.overLimit[1].count, 1);  // over 40
        QCOMPARE(f.overLimit[2].count, 0);
        QCOMPARE(f.atOrUnderLimit, 3);
        // The pace is 29-38, so 41 alone lies above it: 1 of 5.
        QVERIFY(near(f.pace.abovePercent, 20));
        // 19.7 x 1.96^2 = 75.7 and x (2 + 1.04^2) / 2 = 116.6, rounded up.
        QCOMPARE(f.sampleForMean->needed, 76);
        QCOMPARE(f.sampleFor85->needed, 117);
        // Five vehicles were counted and 76 are needed.
        QVERIFY(!f.sampleForMean->met);
        // Bins of 5 start at 30, 35 and 40. They hold 30 and 32, then 35 and 38, then 41, so the
        // running share after the second is 4 of 5, or 80 percent.
        QCOMPARE(f.bins.size(), size_t(3));
        QCOMPARE(f.bins[0].low, 30);
        QCOMPARE(f.bins[0].count, 2);
        QVERIFY(near(f.bins[1].cumulativePercent, 80));
        const SpeedFigures ones = speedFiguresOf(tally({30, 32, 35, 38, 41}), "MPH", 35, 1);
        QCOMPARE(ones.bins.size(), size_t(12));  // 30 to 41, the empty ones too
        // With no spread the formula asks for 0 vehicles. The sample size is still present, and it
        // counts as met.
        const SpeedFigures same = speedFiguresOf(tally({40, 40, 40}), "MPH", 35, 5);
        QCOMPARE(same.sampleForMean->needed, 0);
        QVERIFY(same.sampleForMean->met);
    }

    // Each row filters the nine kWeekend vehicles, of which three cannot be used whatever the
    // filter. The kept count and the five reasons must therefore add up to 6 in each row, which is
    // a quick check when adding one.
    void filters_data() {
        QTest::addColumn<SpotFilters>("filters");
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<QList<qint64>>("leftOut");  // in LeftOut's order after the two unread
        QTest::addColumn<int>("wholeDays");
        QTest::addColumn<double>("averageDaily");  // -1: none
        const QList<qint64> none{0, 0, 0, 0, 0};
        // Saturday has 3 vehicles and Sunday 1, so the two whole days average 2. Friday's and
        // Monday's vehicles are kept in the study but stay out of the daily average.
        QTest::newRow("no filter") << SpotFilters{} << qint64(6) << none << 2 << 2.0;
        SpotFilters slow;
        slow.minSpeed = 10;
        QTest::newRow("minimum speed")
            << slow << qint64(5) << QList<qint64>{0, 0, 0, 1, 0} << 2 << 2.0;
        SpotFilters fast;
        fast.maxSpeed = 45;
        // The vehicle at 50 is Sunday's only one. Sunday still counts as a whole day with none
        // passing, so the average is 3 / 2 = 1.5 and not 3.
        QTest::newRow("maximum speed")
            << fast << qint64(5) << QList<qint64>{0, 0, 0, 0, 1} << 2 << 1.5;
        SpotFilters approaching;
        approaching.direction = QStringLiteral("+");
        QTest::newRow("approaching")
            << approaching << qint64(3) << QList<qint64>{0, 3, 0, 0, 0} << 2 << 1.0;
        // The Friday and the Monday vehicle fall out as other days. The average does not move,
        // since it rests on Saturday and Sunday anyway.
        SpotFilters weekend;
        weekend.days = StudyDays::Weekend;
        QTest::newRow("weekend") << weekend << qint64(4) << QList<qint64>{0, 0, 2, 0, 0} << 2
                                 << 2.0;
        // The Friday and the Monday are both weekdays but the survey covers just part of each, so
        // two vehicles are kept and there is no day to average over.
        SpotFilters weekdays;
        weekdays.days = StudyDays::Weekdays;
        QTest::newRow("weekdays: no whole day")
            << weekdays << qint64(2) << QList<qint64>{0, 0, 4, 0, 0} << 0 << -1.0;
        // The window opens after the 07:15 vehicle on Saturday, so that day is no longer whole.
        // Sunday remains with its single vehicle, giving an average of 1. The vehicles of Friday
        // at 22:10, Saturday at 07:15 and Monday at 01:00 are the three outside.
        SpotFilters window;
        window.from = at("2003-06-21T07:30");
        window.to = at("2003-06-23T00:00");
        QTest::newRow("window") << window << qint64(3) << QList<qint64>{3, 0, 0, 0, 0} << 1 << 1.0;
    }
    void filters() {
        QFETCH(SpotFilters, filters);
        QFETCH(qint64, kept);
        QFETCH(QList<qint64>, leftOut);
        QFETCH(int, wholeDays);
        QFETCH(double, averageDaily);
        // Declared before the database so that it is destroyed after it: locals go in reverse
        // order, and the directory must not be removed while the database object still exists.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeSurvey(db, "062003-A", "MPH", 2003, kWeekend);
        const SpotSpeedStudy study = computeSpotSpeedStudy(db, "062003-A", filters);
        // The stored count takes in all nine rows, the unusable ones too, so that the reasons for
        // leaving out can be reconciled against it below.
        QCOMPARE(study.stored, qint64(kWeekend.size()));
        QCOMPARE(study.leftOut.noSpeed, 2);     // missing, and five billion
        QCOMPARE(study.leftOut.noDateTime, 1);  // the thirteenth month
        const QList<qint64> reasons{study.leftOut.outsideWindow, study.leftOut.otherDirection,
                                    study.leftOut.otherDays, study.leftOut.belowMinimum,
                                    study.leftOut.aboveMaximum};
        QCOMPARE(reasons, leftOut);
        // The total of the vehicles left out includes the two without a speed and the one without
        // a date. For the maximum speed that is 9 - (3 + 1) = 5.
        QCOMPARE(study.stored - study.leftOut.total(), kept);
        QVERIFY(study.all);
        QCOMPARE(study.all->count, kept);
        // A vehicle that is kept must land in exactly one hour of the day, whatever its date.
        qint64 hourly = 0;
        for (const PeriodFigures& hour : study.hours) {
            hourly += hour.volume;
        }
        QCOMPARE(hourly, kept);
        QCOMPARE(int(study.wholeDays.size()), wholeDays);
        // No whole day means no average at all, which is not the same as an average of 0.
        if (averageDaily < 0) {
            QVERIFY(!study.averageDailyVolume);
        } else {
            QVERIFY(study.averageDailyVolume && near(*study.averageDailyVolume, averageDaily));
        }
    }

    // The headway is measured against the vehicle before in the same
    // stream, left out or not: + and - interleave, "?" and any other text
    // are one stream, a vehicle without a speed still passed the sign.
    void minimumHeadway_data() {
        // A vehicle counts as following closely when its gap is less than the headway; a gap equal
        // to the headway is enough. The rows step the headway through the gaps present in kStream
        // to test that edge.
        QTest::addColumn<qint64>("headway");
        QTest::addColumn<bool>("backwards");  // stored out of offset order
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QList<qint64>>("kept");  // all, +, -, ?
        QTest::addColumn<qint64>("closeFollowing");
        const QString all;
        // 3 s: 3+ (3 after 0+) and 6- (3 after 3-, itself left out) kept;
        // 3- (2), both 5+ (2, 0), x (1 after ?) and 13+ (1 after 12+) out.
        QTest::newRow("3 s") << qint64(3) << false << all << QList<qint64>{6, 3, 2, 1}
                             << qint64(5);
        QTest::newRow("3 s, stored backwards")
            << qint64(3) << true << all << QList<qint64>{6, 3, 2, 1} << qint64(5);
        // 2 s: only the second 5+, x and 13+ out.
        QTest::newRow("2 s") << qint64(2) << false << all << QList<qint64>{8, 4, 3, 1}
                             << qint64(3);
        // Of the + stream, the vehicles at 0 and 9 stay, the latter being exactly 4 after 5; of
        // the - stream just the first stays, and so does "?". The vehicle at 12 also follows by
        // less than 4 s but has no speed, so it is not among these 7.
        QTest::newRow("4 s") << qint64(4) << false << all << QList<qint64>{4, 2, 1, 1}
                             << qint64(7);
        // 1 s: the same second alone.
        QTest::newRow("1 s") << qint64(1) << false << all << QList<qint64>{10, 5, 3, 1}
                             << qint64(1);
        // Eleven of the twelve have a speed. The three directions add up to 10, not 11, because
        // the vehicle stored with "x" counts in the whole but in none of the three.
        QTest::newRow("0 s is off") << qint64(0) << false << all << QList<qint64>{11, 6, 3, 1}
                                    << qint64(0);
        // Receding alone: 6- is still measured against 3-; the + vehicles
        // are left out as another direction first.
        QTest::newRow("3 s, receding") << qint64(3) << false << QStringLiteral("-")
                                       << QList<qint64>{2, 0, 2, 0} << qint64(1);
    }
    void minimumHeadway() {
        QFETCH(qint64, headway);
        QFETCH(bool, backwards);
        QFETCH(QString, direction);
        QFETCH(QList<qint64>, kept);
        QFETCH(qint64, closeFollowing);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeStream(db, backwards);
        SpotFilters filters;
        filters.minHeadway = headway;
        filters.direction = direction;
        const SpotSpeedStudy s = computeSpotSpeedStudy(db, "S", filters);
        // A direction with no vehicle kept has no figures at all, so an absent value is read as 0
        // to compare it with the expected counts.
        const auto countOf = [](const std::optional<SpeedFigures>& f) {
            return f ? f->count : qint64(0);
        };
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QCOMPARE((QList<qint64>{countOf(s.all), countOf(s.approaching), countOf(s.receding),
                                countOf(s.unknown)}),
                 kept);
        QCOMPARE(s.leftOut.closeFollowing, closeFollowing);
        // The vehicle at 12 is counted under one reason only, so at a headway of 4 s it shows up
        // here and not among those following closely.
        QCOMPARE(s.leftOut.noSpeed, 1);
        QCOMPARE(s.stored - s.leftOut.total(), kept.first());
        // The whole stream passes in the first minute after midnight, so hour 0 holds all that are
        // kept.
        QCOMPARE(s.hours[0].volume, kept.first());
        const QStringList notes = studyNotes(s);
        const QString stated = QStringLiteral("free-flowing only, headway at least %1 s").arg(headway);
        const QString counted = QStringLiteral("%1 following closer than %2 s")
                                    .arg(closeFollowing)
                                    .arg(headway);
        // value() returns an empty string past the end of the list, so a note that is absent reads
        // as not containing the text. The filter is stated whenever a headway is set; the count
        // appears when at least one vehicle was left out for it.
        QCOMPARE(notes.value(1).contains(stated), headway > 0);
        QCOMPARE(notes.value(2).contains(counted), closeFollowing > 0);
    }

    void hoursDatesAndDirections() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeSurvey(db, "062003-A", "MPH", 2003, kWeekend);
        const SpotSpeedStudy s = computeSpotSpeedStudy(db, "062003-A");
        // 07:00 of both days: 40, 42, 50; rank 0.85 x 2 = 1.7 -> 42 + 0.7 x 8.
        QCOMPARE(s.hours[7].volume, 3);
        // An hour of the day pools that hour over all the dates, here two vehicles from Saturday
        // and one from Sunday.
        QVERIFY(near(*s.hours[7].p85, 47.6));
        QCOMPARE(*s.hours[7].maximum, 50);
        QVERIFY(near(*s.hours[7].overLimitPercent, 100));
        // An hour with no traffic still has its entry, with a volume but no mean.
        QVERIFY(!s.hours[3].mean);
        // All four dates are listed, the partly covered Friday and Monday too, so index 1 is
        // Saturday.
        QCOMPARE(s.days.size(), size_t(4));
        QCOMPARE(s.days[1].date, QDate(2003, 6, 21));
        QCOMPARE(s.days[1].figures.volume, 3);
        // The busiest hour is one hour of one date, not pooled over days: Saturday at 07:00 with 2
        // vehicles, although hour 7 above holds 3.
        QCOMPARE(*s.busiestHour, at("2003-06-21T07:00"));
        QCOMPARE(s.busiestHourVolume, 2);
        QCOMPARE(s.approaching->count, 3);
        QCOMPARE(s.receding->count, 2);
        QCOMPARE(s.unknown->count, 1);
        QCOMPARE(s.wholeDays, (std::vector<QDate>{QDate(2003, 6, 21), QDate(2003, 6, 22)}));
    }

    void anotherCentury() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeSurvey(db, "062099-A", "KPH", 2099, kWeekend);
        const SpotSpeedStudy s = computeSpotSpeedStudy(db, "062099-A");
        QCOMPARE(s.unit, QStringLiteral("KPH"));
        QCOMPARE(s.all->pace.high - s.all->pace.low, 15);
        // The Summary holds just "99" for the year, so getting 2099 here shows that the century is
        // settled correctly. The weekdays differ from those of 2003, but whether a day is whole
        // depends on the hours covered, not on the weekday.
        QCOMPARE(s.wholeDays, (std::vector<QDate>{QDate(2099, 6, 21), QDate(2099, 6, 22)}));
        QCOMPARE(s.days.front().date, QDate(2099, 6, 20));
    }

    void filterThatLeavesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeSurvey(db, "062003-A", "MPH", 2003, kWeekend);
        SpotFilters filters;
        // The fastest usable vehicle does 50, so all six fall below the minimum.
        filters.minSpeed = 100;
        const SpotSpeedStudy s = computeSpotSpeedStudy(db, "062003-A", filters);
        QVERIFY(s.empty());
        QVERIFY(!s.approaching && !s.busiestHour);
        // Whole days come from the survey's span and not from the vehicles kept, so Saturday and
        // Sunday still count and give 0 / 2.
        QCOMPARE(*s.averageDailyVolume, 0.0);  // whole days with none passing
        QCOMPARE(s.leftOut.belowMinimum, 6);
        QVERIFY(studyNotes(s).contains(QStringLiteral("No vehicle passes the filters.")));
        // Each row keeps its name in the first cell and shows a dash in the four figure cells,
        // rather than a zero that would look measured.
        for (const QStringList& row : studyFiguresTable(s).rows) {
            QCOMPARE(row.mid(1), QStringList(4, QStringLiteral("-")));
        }
        // An empty study has no mean or percentile to compare, so the comparison is refused even
        // though both sides are alike.
        QVERIFY_THROWS_EXCEPTION(StudyRefused, compareStudies({s, s}));
    }

    // The note beside the Summary names its estimate in the study's unit,
    // and without the Summary's figures says only what the study's are.
    void measuredFiguresNote_data() {
        QTest::addColumn<QString>("p85");
        QTest::addColumn<QString>("paceLow");
        QTest::addColumn<QString>("note");
        QTest::newRow("figures") << "38"
                                 << "27.6"
                                 << "The survey's Summary gives an 85th percentile of 38 KPH and a "
                                    "pace of 27.6-37.6 KPH, estimated from the average speed; the "
                                    "85th percentile and pace here are measured from every "
                                    "vehicle counted.";
        QTest::newRow("no pace") << "38"
                                 << ""
                                 << "The survey's Summary gives an 85th percentile of 38 KPH, "
                                    "estimated from the average speed; the 85th percentile and "
                                    "pace here are measured from every vehicle counted.";
        // The percentile is a single space: blank text counts as no figure, and the pace is then
        // not mentioned either, although one is given.
        QTest::newRow("no Summary")
            << " "
            << "27.6"
            << "The 85th percentile and pace here are measured from every vehicle counted.";
    }
    void measuredFiguresNote() {
        QFETCH(QString, p85);
        QFETCH(QString, paceLow);
        QFETCH(QString, note);
        SpotSpeedStudy study;
        // The Summary's figures carry no unit of their own, so the KPH in the note can come from
        // the study alone.
        study.unit = QStringLiteral("KPH");
        SummaryRow summary;
        summary.percentile85 = p85;
        summary.paceLow = paceLow;
        // The upper end is set for all rows, so the row without a pace shows that a missing lower
        // end is enough to drop it.
        summary.paceHigh = QStringLiteral("37.6");
        // The qualifier is needed: inside this class the plain name finds the test slot of the
        // same name, which takes no arguments and hides the function in the namespace.
        QCOMPARE(vimbel::measuredFiguresNote(study, summary), note);
    }

    // Two kinds of refusal are told apart: StoreError when a study cannot be computed from what
    // was asked, and StudyRefused when studies that exist cannot be compared.
    void refusals() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeSurvey(db, "062003-A", "MPH", 2003, kWeekend);
        // The same vehicles as the first survey, stored as KPH, so the unit is what keeps the two
        // from being compared.
        storeSurvey(db, "062003-B", "KPH", 2003, kWeekend);
        QVERIFY_THROWS_EXCEPTION(StoreError, computeSpotSpeedStudy(db, "999999-Z"));
        QVERIFY_THROWS_EXCEPTION(StoreError, computeSpotSpeedStudy(db, "062003-A", {}, 3));
        QVERIFY_THROWS_EXCEPTION(StudyRefused,
                                 compareStudies({computeSpotSpeedStudy(db, "062003-A"),
                                                 computeSpotSpeedStudy(db, "062003-B")}));
    }

    // The rows with 1 and 2 degrees of freedom have closed forms, such as 0.5 + atan(t) / pi for
    // 1, which gives 0.75 at t = 1. The pair at t = 2 and t = -2 must add up to 1 by symmetry. At
    // ten million degrees of freedom the result must meet the normal one, which tests the numerics
    // at large arguments.
    void distributionsAgainstTables_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("df");  // 0: the normal distribution
        QTest::addColumn<double>("cdf");
        QTest::newRow("Cauchy t=1") << 1.0 << 1.0 << 0.75;
        QTest::newRow("Cauchy t=2") << 2.0 << 1.0 << 0.852416382349567;
        QTest::newRow("df 2, t=2") << 2.0 << 2.0 << 0.908248290463863;
        QTest::newRow("df 2, t=-2") << -2.0 << 2.0 << 0.091751709536137;
        QTest::newRow("df 10, 97.5 %") << 2.228 << 10.0 << 0.975;
        QTest::newRow("df 10, 95 %") << 1.812 << 10.0 << 0.95;
        QTest::newRow("df 30, 99.5 %") << 2.750 << 30.0 << 0.995;
        QTest::newRow("t=0") << 0.0 << 7.0 << 0.5;
        QTest::newRow("huge df is normal") << 1.96 << 1e7 << 0.9750021;
        QTest::newRow("normal 1.96") << 1.96 << 0.0 << 0.9750021;
        QTest::newRow("normal -1.645") << -1.645 << 0.0 << 0.0499849;
        QTest::newRow("normal 0") << 0.0 << 0.0 << 0.5;
    }
    void distributionsAgainstTables() {
        QFETCH(double, t);
        QFETCH(double, df);
        QFETCH(double, cdf);
        // Comparing a double with 0 exactly is sound here, because the rows pass the literal 0.0
        // as a marker. It never reaches studentTCdf.
        const double got = df == 0 ? normalCdf(t) : studentTCdf(t, df);
        // Tables give four significant digits.
        QVERIFY2(std::fabs(got - cdf) < 5e-5, qPrintable(QString::number(got, 'g', 12)));
    }

    void beforeAndAfterByHand() {
        // Before: 30 32 35 38 41 (mean 35.2, s^2 19.7); after: 36 to 46 by 2 (mean 41, s^2 14).
        // t = 5.8 / sqrt(19.7/5 + 14/6) = 2.3157, Welch df 7.919, p 0.0496.
        const std::optional<SignificanceTest> t =
            welchTest(35.2, std::sqrt(19.7), 5, 41, std::sqrt(14.0), 6);
        // QVERIFY returns from the test when it fails, so the lines below may read the result
        // without checking again.
        QVERIFY(t);
        QVERIFY(std::fabs(t->statistic - 2.315681) < 1e-5);
        QVERIFY(std::fabs(t->degreesOfFreedom - 7.918789) < 1e-5);
        QVERIFY(std::fabs(t->pValue - 0.049570) < 1e-5);
        // The p value of 0.0496 is just under 0.05, so a small error in the degrees of freedom or
        // in the tail would flip this result.
        QVERIFY(t->significant);
        // Over 35: 2 of 5 before, 6 of 6 after; pooled 8/11: z = 0.6 / 0.26968 = 2.2249.
        const std::optional<SignificanceTest> z = twoProportionTest(2, 5, 6, 6);
        QVERIFY(z);
        QVERIFY(std::fabs(z->statistic - 2.224860) < 1e-5);
        QVERIFY(std::fabs(z->pValue - 0.026091) < 1e-5);
        QVERIFY(z->significant);
        // With both spreads at 0 the standard error is 0 and the statistic would divide by it, so
        // there is no result.
        QVERIFY(!welchTest(40, 0, 5, 40, 0, 5));  // nothing varies
        QVERIFY(!welchTest(40, 2, 1, 41, 2, 5));  // one vehicle
        // The pooled share is 0 here and 1 in the next line; either way its variance p x (1 - p)
        // is 0 and z is undefined.
        QVERIFY(!twoProportionTest(0, 5, 0, 7));  // no one over on either side
        QVERIFY(!twoProportionTest(3, 3, 4, 4));  // everyone over
        const std::optional<SignificanceTest> same = twoProportionTest(2, 5, 2, 5);
        // Equal shares give a statistic of exactly 0, so the p value can be compared with 1.0
        // without a tolerance.
        QVERIFY(same && same->pValue == 1.0 && !same->significant);
    }

    void comparisonOfTwoSurveys() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        std::vector<Vehicle> before;
        std::vector<Vehicle> after;
        for (int s : {30, 32, 35, 38, 41}) {
            before.push_back({"YYYY-06-21", "08:00", "+", s});
        }
        for (int s : {36, 38, 40, 42, 44, 46}) {
            after.push_back({"YYYY-06-21", "08:00", "+", s});
        }
        // Both surveys use the weekend span of storeSurvey and differ in year, batch number and
        // speeds. The order in which the studies are passed below, not the dates alone, puts
        // 062003-A in the first column.
        storeSurvey(db, "062003-A", "MPH", 2003, before);
        storeSurvey(db, "062004-A", "MPH", 2004, after);
        const SpotComparison c = compareStudies(
            {computeSpotSpeedStudy(db, "062003-A"), computeSpotSpeedStudy(db, "062004-A")});
        // Two studies make one change, the second measured against the first.
        QCOMPARE(c.changes.size(), size_t(1));
        QVERIFY(near(c.changes[0].meanChange, 5.8));
        QVERIFY(near(c.changes[0].p85Change, 44.5 - 39.2));  // rank 4.25 -> 44 + 0.25 x 2
        // In percentage points: 6 of 6 is 100, 2 of 5 is 40, and the difference is 60.
        QVERIFY(near(c.changes[0].overLimitChange, 60));
        QVERIFY(std::fabs(c.changes[0].meanTest->pValue - 0.049570) < 1e-5);
        QVERIFY(std::fabs(c.changes[0].overLimitTest->pValue - 0.026091) < 1e-5);
        const CsvTable table = comparisonTable(c);
        QCOMPARE(table.header, (QStringList{"Figure (MPH)", "062003-A", "062004-A"}));
        // The row is looked up by its whole content, so its place in the table is free to change.
        // The first survey has nothing before it and shows a dash; a rise is written with its plus
        // sign.
        QVERIFY(std::find(table.rows.begin(), table.rows.end(),
                          QStringList{"Change in mean", "-", "+5.8"}) != table.rows.end());
        QVERIFY(std::find(table.rows.begin(), table.rows.end(),
                          QStringList{"mean: significant at 95 %", "-", "yes"}) !=
                table.rows.end());
    }

    void tQuantilesAgainstTables_data() {
        QTest::addColumn<double>("df");
        QTest::addColumn<double>("t");  // P(T <= t) = 97.5 %
        QTest::newRow("df 1") << 1.0 << 12.706204736;
        QTest::newRow("df 10") << 10.0 << 2.228138852;
        QTest::newRow("df 30") << 30.0 << 2.042272456;
        QTest::newRow("huge df is normal") << 1e7 << 1.959964;
    }
    void tQuantilesAgainstTables() {
        QFETCH(double, df);
        QFETCH(double, t);
        QVERIFY2(std::fabs(studentTQuantile(0.975, df) - t) < 1e-6,
                 qPrintable(QString::number(studentTQuantile(0.975, df), 'g', 12)));
        // The distribution is symmetric about 0, so the lower quantile is the negative of the
        // upper one and their sum must vanish.
        QVERIFY(std::fabs(studentTQuantile(0.025, df) + t) < 1e-6);
    }

    void intervalsAndPercentileTestByHand() {
        // Before 30 32 35 38 41 (n 5, s^2 19.7, P85 39.2); after 36 to 46 by 2
        // (n 6, s^2 14, P85 44.5).
        // Mean: 5.8 +- t(97.5 %, Welch df 7.918789) x sqrt(19.7/5 + 14/6)
        //     = 5.8 +- 2.310127 x 2.504662 = 0.013912 to 11.586088.
        const std::optional<ConfidenceInterval> mean =
            welchInterval(35.2, std::sqrt(19.7), 5, 41, std::sqrt(14.0), 6);
        QVERIFY(mean);
        // The interval just misses 0, in line with the p value of 0.0496 for the same data: the
        // two must agree on which side of 5 percent the change falls.
        QVERIFY(std::fabs(mean->low - 0.013912) < 1e-5);
        QVERIFY(std::fabs(mean->high - 11.586088) < 1e-5);
        // P85: SE1 = sqrt(19.7) x sqrt((2 + 1.0816) / 10) = 2.463890,
        // SE2 = sqrt(14) x sqrt(3.0816 / 12) = 1.896101, SE = sqrt(6.070752 +
        // 3.5952) = 3.109011; z = 5.3 / 3.109011 = 1.704722, p = 0.088246;
        // 5.3 +- 1.959964 x 3.109011 = -0.793550 to 11.393550.
        QVERIFY(std::fabs(p85StandardError(std::sqrt(19.7), 5) - 2.463890) < 1e-6);
        const std::optional<PercentileChangeTest> p85 =
            p85ChangeTest(39.2, std::sqrt(19.7), 5, 44.5, std::sqrt(14.0), 6);
        QVERIFY(p85);
        QVERIFY(std::fabs(p85->standardError - 3.109011) < 1e-6);
        QVERIFY(std::fabs(p85->test.statistic - 1.704722) < 1e-6);
        QVERIFY(std::fabs(p85->test.pValue - 0.088246) < 1e-6);
        // Not significant, and the interval below runs from a negative to a positive change, which
        // says the same thing.
        QVERIFY(!p85->test.significant);
        // Added, not subtracted, because the expected lower end is negative: -0.793550.
        QVERIFY(std::fabs(p85->interval.low + 0.793550) < 1e-6);
        QVERIFY(std::fabs(p85->interval.high - 11.393550) < 1e-6);
        QVERIFY(!p85ChangeTest(40, 0, 5, 41, 0, 5));  // nothing varies
        QVERIFY(!p85ChangeTest(40, 2, 1, 41, 2, 5));  // one vehicle
        QVERIFY(!welchInterval(40, 2, 1, 41, 2, 5));

        // The same through the stored surveys, and on the comparison's table.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeBeforeAndAfter(db);
        const SpotComparison c = compareStudies(
            {computeSpotSpeedStudy(db, "062003-A"), computeSpotSpeedStudy(db, "062004-A")});
        // Both optionals are checked first, since the next lines dereference them.
        QVERIFY(c.changes[0].p85Test && c.changes[0].meanInterval);
        QVERIFY(std::fabs(c.changes[0].p85Test->test.pValue - 0.088246) < 1e-6);
        QVERIFY(std::fabs(c.changes[0].meanInterval->low - 0.013912) < 1e-5);
        const CsvTable table = comparisonTable(c);
        // The table rounds for reading: intervals to one decimal, z to three and p to four. A
        // lower end of 0.013912 becomes "0.0" without a plus sign, while 11.586 becomes "+11.6".
        for (const QStringList& row :
             {QStringList{"Mean: 95 % interval", "-", "0.0 to +11.6"},
              QStringList{"z (85th percentile)", "-", "1.705"},
              QStringList{"p (85th percentile)", "-", "0.0882"},
              QStringList{"85th percentile: significant at 95 %", "-", "no"},
              QStringList{"85th percentile: 95 % interval", "-", "-0.8 to +11.4"}}) {
            QVERIFY2(std::find(table.rows.begin(), table.rows.end(), row) != table.rows.end(),
                     qPrintable(row.join(u'|')));
        }
    }

    // The over-limit figures of a comparison all stand on one limit: the
    // first survey's posted limit or the one asked for, whatever each
    // survey's own; and what sets the surveys apart is said.
    void comparisonLimitAndWarnings_data() {
        // Just the later survey varies from row to row. The earlier one stays at a limit of 35,
        // Elm Street, North and no filters, so a warning can be traced to the one value that
        // differs.
        QTest::addColumn<QString>("laterLimit");  // the later survey's posted limit
        QTest::addColumn<QString>("laterLocation");
        QTest::addColumn<QString>("laterDirection");
        QTest::addColumn<int>("askedLimit");  // -1: none asked for
        QTest::addColumn<int>("laterMinSpeed");  // -1: none
        QTest::addColumn<int>("laterHeadway");   // 0: none
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<qint64>>("over");  // before, after
        QTest::addColumn<QStringList>("warnings");
        // Over 35: 38 41 before, 36 to 46 after; over 25: all; over 40: 41, and 42 44 46.
        QTest::newRow("alike") << "35" << "Elm Street" << "North" << -1 << -1 << 0 << 35
                               << QList<qint64>{2, 6} << QStringList{};
        // Locations and directions are compared without regard to case and repeated or surrounding
        // spaces, so this typing must raise no warning.
        QTest::newRow("location as typed, case and spaces aside")
            << "35" << "  elm   STREET " << "north" << -1 << -1 << 0 << 35
            << QList<qint64>{2, 6} << QStringList{};
        QTest::newRow("later limit 25: still over 35")
            << "25" << "Elm Street" << "North" << -1 << -1 << 0 << 35 << QList<qint64>{2, 6}
            << QStringList{"Different posted limits: 062003-A 35 MPH, 062004-A 25 MPH; over the "
                           "limit here means faster than 35 MPH for both."};
        QTest::newRow("limit asked for")
            << "25" << "Elm Street" << "North" << 40 << -1 << 0 << 40 << QList<qint64>{1, 3}
            << QStringList{"Different posted limits: 062003-A 35 MPH, 062004-A 25 MPH; over the "
                           "limit here means faster than 40 MPH for both."};
        QTest::newRow("location") << "35" << "Oak Avenue, the school" << "North" << -1 << -1 << 0
                                  << 35 << QList<qint64>{2, 6}
                                  << QStringList{"Different locations: 062003-A at \"Elm "
                                                 "Street\", 062004-A at \"Oak Avenue, the "
                                                 "school\"."};
        QTest::newRow("direction")
            << "35" << "Elm Street" << "" << -1 << -1 << 0 << 35 << QList<qint64>{2, 6}
            << QStringList{"Different directions: 062003-A \"North\", 062004-A none given."};
        // The minimum of 37 leaves out the vehicle at 36, so 5 of 5 instead of 6 of 6 are over 35.
        QTest::newRow("minimum speed")
            << "35" << "Elm Street" << "North" << -1 << 37 << 0 << 35 << QList<qint64>{2, 5}
            << QStringList{"Different filters: 062003-A without it; 062004-A at least 37."};
        // The after survey's vehicles share one second: the first alone is free-flowing.
        QTest::newRow("minimum headway")
            << "35" << "Elm Street" << "North" << -1 << -1 << 2 << 35 << QList<qint64>{2, 1}
            << QStringList{"Different filters: 062003-A without it; 062004-A free-flowing only, "
                           "headway at least 2 s."};
    }
    void comparisonLimitAndWarnings() {
        QFETCH(QString, laterLimit);
        QFETCH(QString, laterLocation);
        QFETCH(QString, laterDirection);
        QFETCH(int, askedLimit);
        QFETCH(int, laterMinSpeed);
        QFETCH(int, laterHeadway);
        QFETCH(int, limit);
        QFETCH(QList<qint64>, over);
        QFETCH(QStringList, warnings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        storeBeforeAndAfter(db);
        // The posted limit is read from the Header's Violation_Alert, so the update has to be run
        // before the studies are computed further down.
        Statement update(db, QStringLiteral("UPDATE Header SET Violation_Alert = ?1 WHERE "
                                            "Batch_Number = '062004-A'"));
        update.bind(1, laterLimit);
        update.run();
        SpotFilters later;
        // The -1 and the 0 in the rows mean that the filter is left unset, so that the comparison
        // sees the two surveys as filtered alike.
        if (laterMinSpeed >= 0) {
            later.minSpeed = laterMinSpeed;
        }
        if (laterHeadway > 0) {
            later.minHeadway = laterHeadway;
        }
        ComparisonOptions options;
        if (askedLimit >= 0) {
            options.limit = askedLimit;
        }
        // The locations and directions are handed over in the options; storeSurvey writes none
        // into the database. The rows must stand in the same order as the studies, the earlier
        // survey first.
        HeaderRow first;
        first.location = QStringLiteral("Elm Street");
        first.direction = QStringLiteral("North");
        HeaderRow second;
        second.location = laterLocation;
        second.direction = laterDirection;
        options.headers = {first, second};
        const SpotComparison c = compareStudies(
            {computeSpotSpeedStudy(db, "062003-A"), computeSpotSpeedStudy(db, "062004-A", later)},
            options);
        QCOMPARE(c.limit, qint64(limit));
        QCOMPARE(c.limitGiven, askedLimit >= 0);
        // Counted afresh against the common limit. With 25 posted for the later survey the count
        // is still taken over 35.
        QCOMPARE((QList<qint64>{c.overLimit[0].count, c.overLimit[1].count}), over);
        // The later count is read from the study because the filters change it. At a limit of 40
        // the change is 3 of 6 less 1 of 5, or 50 - 20 = 30 points.
        QVERIFY(near(c.changes[0].overLimitChange,
                     100.0 * double(over[1]) / double(c.studies[1].all->count) -
                         100.0 * double(over[0]) / 5.0));
        QCOMPARE(c.warnings, warnings);
        // The common limit does not overwrite the study's own, and the table still lists both as
        // posted.
        QCOMPARE(c.studies[1].postedLimit, laterLimit.toLongLong());  // each keeps its own
        const CsvTable table = comparisonTable(c);
        QVERIFY(std::find(table.rows.begin(), table.rows.end(),
                          QStringList{"Posted limit", "35", laterLimit}) != table.rows.end());
        // Matched by the label alone, since the cells vary from row to row; the label must name
        // the common limit.
        QVERIFY(std::find_if(table.rows.begin(), table.rows.end(), [&](const QStringList& row) {
                    return row.value(0) == QStringLiteral("Over the limit (%1 MPH)").arg(limit);
                }) != table.rows.end());
        // The wording tells where the limit came from. Without one asked for it is the first
        // survey's, which is 35 in all the rows, so that text can be fixed.
        QCOMPARE(comparisonLimitText(c),
                 askedLimit >= 0
                     ? QStringLiteral("Over the limit: faster than %1 MPH, the limit asked for")
                           .arg(limit)
                     : QStringLiteral(
                           "Over the limit: faster than 35 MPH, the posted limit of 062003-A"));
    }

  private:
    // Kept out of the private slots so that Qt Test does not run it as a test. All the vehicles of
    // a survey share one direction and one second, which is why a minimum headway leaves just the
    // first of them: 36 in the later survey.
    static void storeBeforeAndAfter(Database& db) {
        std::vector<Vehicle> before;
        std::vector<Vehicle> after;
        for (int s : {30, 32, 35, 38, 41}) {
            before.push_back({"YYYY-06-21", "08:00", "+", s});
        }
        for (int s : {36, 38, 40, 42, 44, 46}) {
            after.push_back({"YYYY-06-21", "08:00", "+", s});
        }
        storeSurvey(db, "062003-A", "MPH", 2003, before);
        storeSurvey(db, "062004-A", "MPH", 2004, after);
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The include after it
// brings in the meta-object code, which has to be compiled here because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SpotSpeedTest)
#include "test_spot_speed.moc"
