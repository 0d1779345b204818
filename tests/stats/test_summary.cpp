// Survey statistics on real vehicle rows: the stored texts of the Summary row
// and the text forms they are built from.
#include "stats/summary.h"
#include "stats/text_forms.h"
#include "store/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace vimbel;

namespace {

struct Survey {
    QString limit = QStringLiteral("35");
    QString mode = QStringLiteral("MPH");
    QString startDate = QStringLiteral("03/14/2003");
    QString startTime = QStringLiteral("22:15");
};

// Stores one vehicle per speed, all approaching unless directions says
// otherwise, with offsets rising by a minute and the last one at lastOffset.
void addVehicles(Database& db, const QString& batch, const QList<int>& speeds,
                 const QString& directions, int lastOffset) {
    // Time and Date are the same in every row whatever start a test passes on, so the start and
    // stop texts expected below follow from that start and the offsets alone.
    Statement q(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                   "Speed, Time, Date) VALUES (?1, ?2, ?3, ?4, '22:15', "
                                   "'2003-03-14')"));
    for (int i = 0; i < speeds.size(); ++i) {
        // Offsets are seconds and run 0, 1, 2 and so on, never past lastOffset, so that the last
        // vehicle always holds the largest. Ten vehicles with lastOffset 97530 get 0 to 8 and then
        // 97530.
        const int offset = i + 1 == speeds.size() ? lastOffset : std::min(i, lastOffset);
        q.bind(1, batch).bind(2, offset);
        // One character for each vehicle, in the order of speeds; a string shorter than the list
        // would store empty directions for the rest.
        q.bind(3, directions.isEmpty() ? QStringLiteral("+") : directions.mid(i, 1));
        q.bind(4, speeds[i]);
        q.run();
    }
}

// The sum is 340, an average of exactly 34. Two speeds equal the limit of 35, and three are above
// it: 37, 41 and 44.
const QList<int> kExampleSpeeds = {25, 28, 30, 32, 33, 35, 35, 37, 41, 44};
// Six approaching, three receding and one unknown.
const QString kExampleDirections = QStringLiteral("+-+?+-+-++");

}  // namespace

class SummaryTest : public QObject {
    Q_OBJECT

  private slots:
    // Reading stops at the first character that cannot continue the number, and text without a
    // number gives 0, so the result does not tell "abc" from a zero.
    void leadingNumberReadsTheShownText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("one decimal") << "35.4" << 35.4;
        QTest::newRow("leading zero") << "035" << 35.0;
        QTest::newRow("leading blank") << " 41" << 41.0;
        QTest::newRow("unit after") << "25 MPH" << 25.0;
        QTest::newRow("share") << "60 %" << 60.0;
        QTest::newRow("no digit before the point") << ".5" << 0.5;
        QTest::newRow("second point ends it") << "12.5.6" << 12.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
        // The largest double is about 1.8e308, so 400 digits give infinity, not an error or a
        // wrapped value.
        QTest::newRow("past what a double holds")
            << QString(400, QLatin1Char('9')) << std::numeric_limits<double>::infinity();
    }
    void leadingNumberReadsTheShownText() {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(leadingNumber(text), number);
    }

    // Qt Test calls this before every data row, so each row starts from an empty database and the
    // vehicles of one never reach the summary of the next. The path stays the same, hence the
    // removal; on the first call there is nothing to remove, and the result is ignored.
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("vimbel.mdb"));
        QFile::remove(path_);
        createEmptyDatabase(path_);
    }

    void storedTexts_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<int>>("speeds");
        QTest::addColumn<QString>("directions");
        QTest::addColumn<int>("lastOffset");
        QTest::addColumn<QString>("startTime");
        // A row lists only the fields it is about; the rest of the stored summary is not compared.
        QTest::addColumn<QStringList>("expected");  // "Field=text"

        // The 85th percentile matches the average times 1.175, 34 x 1.175 = 39.95, and not a rank
        // among the speeds: the ninth of the ten is 41. The stop is 22:15 plus 97530 seconds,
        // which is 1 day, 3 hours, 5 minutes and 30 seconds; the odd seconds are dropped. The pace
        // is the average plus and minus 5 and holds six of the ten.
        QTest::newRow("worked example, MPH")
            << "35"
            << "MPH" << kExampleSpeeds << kExampleDirections << 97530 << "22:15"
            << QStringList{"Batch_Number=031403-A",
                           "Posted_Limit=35",
                           "Number_Under=7",
                           "Number_Over=3",
                           "Averge_Over=40.7",
                           "Min_Speed=25",
                           "Max_Speed=44",
                           "Average_Speed=34.0",
                           "Pace_Low=29.0",
                           "Pace_High=39.0",
                           "Pace_Total=6",
                           "Total_Vehicles=10",
                           "Pace_Percent=60 %",
                           "85th_Percentile=40",
                           "Total_Approach=6",
                           "Total_Receeding=3",
                           "Total_Unknown=1",
                           "Total_Time=1 Days, 3 Hrs, 05 Min",
                           "Start_Time=10:15 PM",
                           "Stop_Time=01:20 AM",
                           "Start_Date=03/14/03",
                           "Stop_Date=03/16/03",
                           "Over_5=1",
                           "Over_10=2",
                           "Over_15=0",
                           "Over_20=0",
                           "Over_25=0",
                           "Over_26=0"};
        // Same vehicles, but the pace reaches 10 to each side of 34 and takes in all ten. The
        // first band covers 36 to 45, and so 37, 41 and 44, though its field is still called
        // Over_5.
        QTest::newRow("worked example, KPH: pace and bands 10 wide")
            << "35"
            << "KPH" << kExampleSpeeds << kExampleDirections << 97530 << "22:15"
            << QStringList{"Pace_Low=24.0", "Pace_High=44.0", "Pace_Total=10", "Pace_Percent=100 %",
                           "Over_5=3",      "Over_10=0",      "Over_26=0"};
        QTest::newRow("at the limit is under; nobody over")
            << "35"
            << "MPH" << QList<int>{35, 35, 20} << "" << 600 << "10:00"
            << QStringList{
                   "Number_Under=3", "Number_Over=0", "Averge_Over=", "Over_5=0", "Over_10=0",
                   "Over_15=0",      "Over_20=0",     "Over_25=0",    "Over_26=0"};
        // With a limit of 35 the bands run 36-40, 41-45 and so on up to 56-60, and Over_26 takes
        // everything from 61.
        QTest::newRow("on a band's upper bound")
            << "35"
            << "MPH" << QList<int>{40, 41, 60, 61} << "" << 600 << "10:00"
            << QStringList{"Over_5=1", "Over_10=1", "Over_25=1", "Over_26=1"};
        QTest::newRow("pace bounds included")
            << "35"
            << "MPH" << QList<int>{29, 39, 34} << "" << 600 << "10:00"
            << QStringList{"Average_Speed=34.0", "Pace_Low=29.0", "Pace_High=39.0", "Pace_Total=3",
                           "Pace_Percent=100 %"};
        // The count comes first in this constructor: thirteen vehicles at 41, then seven at 40.
        QList<int> twenty(13, 41);
        twenty += QList<int>(7, 40);  // 813 / 20 = 40.65
        // As a double, 40.65 lies slightly below its decimal value, so rounding the binary number
        // would give 40.6. All twenty are over the limit, which makes both averages the same.
        QTest::newRow("a half rounds up as the decimal reads")
            << "35"
            << "MPH" << twenty << "" << 600 << "10:00"
            << QStringList{"Average_Speed=40.7", "Averge_Over=40.7", "Pace_Low=35.7",
                           "Pace_High=45.7", "85th_Percentile=48"};
        // The limit is stored as it was typed but compared as the number 35.
        QTest::newRow("limit typed with a leading zero")
            << "035"
            << "MPH" << QList<int>{35, 36} << "" << 600 << "10:00"
            << QStringList{"Posted_Limit=035", "Number_Under=1", "Number_Over=1", "Over_5=1"};
        // 34.5 becomes 34, which leaves 35 over the limit; rounded up to 35 it would put both
        // vehicles under.
        QTest::newRow("limit with a half goes to the even number")
            << "34.5"
            << "MPH" << QList<int>{34, 35} << "" << 600 << "10:00"
            << QStringList{"Number_Under=1", "Number_Over=1"};
        // A limit too large for 32 bits stays a large limit: every vehicle is
        // at or under it, none over it or in a band.
        const QStringList nobodyOver = {"Number_Under=2", "Number_Over=0", "Averge_Over=",
                                        "Over_5=0",       "Over_10=0",     "Over_26=0"};
        // The first is the largest 32-bit value, where adding a band's 5 or 10 would already
        // overflow; the second is one past it, and the last does not fit 64 bits either.
        for (const char* limit :
             {"2147483647", "2147483648", "3000000000", "123456789012345678901234567890"}) {
            QTest::newRow(limit) << limit << "MPH" << QList<int>{35, 36} << "" << 600 << "10:00"
                                 << (QStringList{QStringLiteral("Posted_Limit=") + limit} +
                                     nobodyOver);
        }
        // This limit reads as infinity, and the counts must still hold.
        QTest::newRow("400 digits") << QString(400, QLatin1Char('9')) << "MPH" << QList<int>{35, 36}
                                    << "" << 600 << "10:00" << nobodyOver;
        // 1500 seconds are 25 minutes, so 23:50 becomes 00:15 and the date moves on with it.
        QTest::newRow("past midnight: stop on the next day")
            << "35"
            << "MPH" << QList<int>{30, 31} << "" << 1500 << "23:50"
            << QStringList{"Start_Time=11:50 PM", "Stop_Time=12:15 AM", "Start_Date=03/14/03",
                           "Stop_Date=03/15/03", "Total_Time=0 Days, 0 Hrs, 25 Min"};
        QTest::newRow("last vehicle within the first minute")
            << "35"
            << "MPH" << QList<int>{30, 31} << "" << 59 << "14:30"
            << QStringList{"Start_Time=02:30 PM", "Stop_Time=02:30 PM",
                           "Total_Time=0 Days, 0 Hrs, 00 Min", "Stop_Date=03/14/03"};
        // The average is 50 and the pace 45 to 55, between the two vehicles. A zero share is
        // written out as "0 %", although wholeNumber gives an empty text for zero.
        QTest::newRow("nobody in the pace") << "35"
                                            << "MPH" << QList<int>{10, 90} << "" << 600 << "10:00"
                                            << QStringList{"Pace_Total=0", "Pace_Percent=0 %"};
    }
    void storedTexts() {
        QFETCH(QString, limit);
        QFETCH(QString, mode);
        QFETCH(QList<int>, speeds);
        QFETCH(QString, directions);
        QFETCH(int, lastOffset);
        QFETCH(QString, startTime);
        QFETCH(QStringList, expected);

        Database db = Database::open(path_);
        const QString batch = QStringLiteral("031403-A");
        addVehicles(db, batch, speeds, directions, lastOffset);
        // This batch differs only in the case of its last letter. Were the two taken for one
        // survey, the vehicle count, the top speed and the total time would all come out wrong.
        addVehicles(db, QStringLiteral("031403-a"), {99, 99}, "", 500000);  // another survey
        writeSummary(db, computeSummary(db, {batch, limit, mode, "03/14/2003", startTime}));

        Statement q(db, QStringLiteral("SELECT * FROM Summary"));
        QVERIFY(q.step());
        for (const QString& pair : expected) {
            const QString field = pair.section(QLatin1Char('='), 0, 0);
            // The field name is put on both sides so that a failure shows which field differs.
            QCOMPARE(field + '=' + q.text(field), pair);
        }
        // When nobody is over the limit the field holds an empty text, not a null. The comparison
        // above cannot tell the two apart, since both add nothing to the string.
        QVERIFY(!q.isNull(QStringLiteral("Averge_Over")));
        // Exactly one row was written, and none for the other survey.
        QVERIFY(!q.step());
    }

    // Each row has one thing wrong and the rest valid, so the refusal can only come from that one.
    // The radar mode is matched with its case.
    void refusesWhatCannotBeSummarised_data() {
        QTest::addColumn<QList<int>>("speeds");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("startDate");
        QTest::newRow("no vehicles") << QList<int>{} << "MPH"
                                     << "03/14/2003";
        QTest::newRow("radar mode in lower case") << QList<int>{30} << "mph"
                                                  << "03/14/2003";
        QTest::newRow("start date not a date") << QList<int>{30} << "MPH"
                                               << "13/45/2003";
    }
    void refusesWhatCannotBeSummarised() {
        QFETCH(QList<int>, speeds);
        QFETCH(QString, mode);
        QFETCH(QString, startDate);
        Database db = Database::open(path_);
        addVehicles(db, QStringLiteral("B"), speeds, "", 60);
        // The refusal comes from the computing step, before writeSummary would store anything.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 computeSummary(db, {"B", "35", mode, startDate, "10:00"}));
    }

    // The forms are called here while the rows are built; textForms itself only compares the
    // texts.
    void textForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one decimal, half up") << oneDecimal(813.0 / 20) << "40.7";
        // No zero is written before the point, and zero itself becomes ".0" and not an empty text.
        QTest::newRow("one decimal, below one") << oneDecimal(0.5) << ".5";
        QTest::newRow("one decimal, zero") << oneDecimal(0.0) << ".0";
        // A half goes away from zero, so -2.25 becomes -2.3, not -2.2.
        QTest::newRow("one decimal, negative half") << oneDecimal(-2.25) << "-2.3";
        QTest::newRow("whole, product just under a half") << wholeNumber(34.0 * 1.175) << "40";
        // What decides is the rounded value: 0.4 rounds to 0 and so gives an empty text.
        QTest::newRow("whole, zero is empty") << wholeNumber(0.4) << "";
        QTest::newRow("two digits") << twoDigits(5) << "05";
        QTest::newRow("clock, afternoon") << clockTime(14, 30) << "02:30 PM";
        // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM; neither may come
        // out as 00.
        QTest::newRow("clock, after midnight") << clockTime(0, 5) << "12:05 AM";
        QTest::newRow("clock, noon") << clockTime(12, 0) << "12:00 PM";
        QTest::newRow("short date") << shortDate(QDate(2003, 6, 1)) << "06/01/03";
    }
    void textForms() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

  private:
    // Removes the directory and the database in it when the test object is destroyed.
    QTemporaryDir dir_;
    QString path_;
};

// The class is defined in this source file, so its moc output has to be included after it for
// Q_OBJECT to link.
QTEST_GUILESS_MAIN(SummaryTest)
#include "test_summary.moc"
