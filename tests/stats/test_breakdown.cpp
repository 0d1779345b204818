// The 15-minute and hour traffic-flow tables on a real survey database.
#include "damaged_database.h"
#include "database_faults.h"
#include "file_bytes.h"
#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "stats/survey_import.h"
#include "stats/tidy_tables.h"
#include "store/schema.h"
#include "test_server.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

// The survey under test. Other batch numbers are used for vehicles that must not be counted in its
// tables.
const QString kBatch = QStringLiteral("031403-A");

// A row as "cDate|cTime|cCount|cHourTotal", so tables read like the grid.
QStringList lines(const std::vector<BreakdownRow>& rows) {
    // A bin reads "|22:30 - 22:45|0|", with the date in front on a day's first bin. A subtotal has
    // dashes in the middle and its sum last, and the grand total is "|||7".
    QStringList out;
    for (const BreakdownRow& r : rows) {
        out << QStringList{r.cDate, r.cTime, r.cCount, r.cHourTotal}.join(QLatin1Char('|'));
    }
    return out;
}

void addVehicle(Database& db, const QString& isoDate, const QString& time,
                const QString& batch = kBatch) {
    // Offset, direction and speed are the same for each vehicle, since the flow tables count by
    // batch, date and time. The date and time go in exactly as given, so a test can store
    // malformed ones.
    Statement q(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                   "Speed, Time, Date) VALUES (?1, 0, '+', 30, ?2, ?3)"));
    q.bind(1, batch).bind(2, time).bind(3, isoDate);
    q.run();
}

std::vector<BreakdownRow> build(Database& db, const QString& bins, const FlowSpan& span) {
    // "15" picks the quarter-hour table and other text the hour table; the rows here use "60" for
    // it.
    return bins == QLatin1String("15") ? buildQuarterHourTable(db, span) : buildHourTable(db, span);
}

// Imports a survey of approaching vehicles at the offsets given, started
// at the date and time the finish panel shows, with its statistics.
void importSurveyAt(Database& db, const QString& batch, const QString& startDate,
                    const QString& startTime, const QList<int>& offsets) {
    // One record per vehicle: offset 65 becomes "65,+,030,".
    QByteArray records;
    for (const int offset : offsets) {
        records += QByteArray::number(offset) + ",+,030,";
    }
    ImportInputs in;
    in.batchNumber = batch;
    in.locationCode = QStringLiteral("40217");
    in.location = QStringLiteral("Elm Street");
    in.batchDate = startDate;
    in.startTime = startTime;
    in.postedSpeed = QStringLiteral("035");
    in.radarMode = QStringLiteral("MPH");
    in.direction = QStringLiteral("North");
    in.zone = QStringLiteral("School");
    // The START in the download is the same whatever the caller asks for, so the survey's dates
    // have to come from the inputs above. The two closing records with offset 99999999 are not
    // vehicles, as the count checked below shows.
    const QByteArray download =
        "LOC CODE: 40217 START 06/21/03 14:05*RECS:" + records + "99999999,+,030,99999999,+,031,*,";
    const ImportResult result = importWithStatistics(db, in, download);
    // A failed QCOMPARE returns from this helper, not from the test that called it, so the test
    // goes on with the failure already recorded.
    QCOMPARE(result.outcome, ImportOutcome::Added);
    QCOMPARE(result.vehicles, qint64(offsets.size()));
}

}  // namespace

// Builds flow tables and compares them line by line. init() gives each data row a new, empty file
// database, already open; a test that runs on the server too calls USE_ENGINE first, which swaps
// the open database for one there.
class BreakdownTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    // Optional so that a test can close the survey with reset(), work on its file and open it
    // again with emplace().
    std::optional<Database> db_;
    std::unique_ptr<TestServer> server_;

    // The handle has to be open: between db_.reset() and the next emplace() this must not be
    // called, which is why tests copy the path before they close it.
    Database& db() { return *db_; }

// The test's survey database on its engine: the file made by init(), or a
// new database on the test server.
#define USE_ENGINE()                            \
    do {                                        \
        QString where = db().path();            \
        VIMBEL_USE_ENGINE(server_, where);      \
        if (where != db().path()) {             \
            db_.emplace(Database::open(where)); \
        }                                       \
    } while (false)

  private slots:
    void initTestCase() {
        // Made once for the whole run and let go in cleanupTestCase(), while init() and cleanup()
        // run around each data row.
        server_ = std::make_unique<TestServer>();
    }
    void cleanupTestCase() {
        server_.reset();
    }

    void init() {
        // Named after the test function, so the rows of one test share a file name and the file of
        // the row before has to be removed first.
        const QString path =
            dir_.filePath(QStringLiteral("%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(path);
        createEmptyDatabase(path);
        db_.emplace(Database::open(path));
    }
    void cleanup() {
        // Runs after each row, a failed one included, so the file is closed before the next init()
        // removes it.
        db_.reset();
    }

    void lateEveningSurveyRowForRow_data() {
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QStringList>("table");
        const QString sub = QStringLiteral("|--------------------|----|");
        // The span starts at 22:20, inside the bin 22:15 - 22:30, which holds both vehicles of
        // 22:21. With the one at 22:50 the hour closes at 3; 23:05 and 23:59 make 2, 00:10 and
        // 00:38 another 2, and 7 in all. Empty bins are listed with 0, and a date stands on its
        // day's first bin.
        QTest::newRow("15 minutes") << QStringLiteral("15")
                                    << QStringList{"03/14/03|22:15 - 22:30|2|",
                                                   "|22:30 - 22:45|0|",
                                                   "|22:45 - 23:00|1|",
                                                   sub + "3",
                                                   "|23:00 - 23:15|1|",
                                                   "|23:15 - 23:30|0|",
                                                   "|23:30 - 23:45|0|",
                                                   "|23:45 - 00:00|1|",
                                                   sub + "2",
                                                   "03/15/03|00:00 - 00:15|1|",
                                                   "|00:15 - 00:30|0|",
                                                   "|00:30 - 00:45|1|",
                                                   sub + "2",
                                                   "|||7"};
        // Here a subtotal closes a day, not an hour: 3 + 2 = 5 for the evening, then 2 after
        // midnight. The grand total is the same 7.
        QTest::newRow("hours") << QStringLiteral("60")
                               << QStringList{
                                      "03/14/03|22:00 - 23:00|3|", "|23:00 - 00:00|2|", sub + "5",
                                      "03/15/03|00:00 - 01:00|2|", sub + "2",           "|||7"};
    }
    void lateEveningSurveyRowForRow() {
        QFETCH(QString, bins);
        QFETCH(QStringList, table);
        for (const char* t : {"22:21", "22:21", "22:50", "23:05", "23:59"}) {
            addVehicle(db(), QStringLiteral("2003-03-14"), QString::fromLatin1(t));
        }
        addVehicle(db(), QStringLiteral("2003-03-15"), QStringLiteral("00:10"));
        addVehicle(db(), QStringLiteral("2003-03-15"), QStringLiteral("00:38"));
        const FlowSpan span{kBatch, "03/14/03", "10:20 PM", "03/15/03", "12:40 AM"};
        // The table is checked twice: as the builder returns it and, on the next line, as it reads
        // back from where it was stored.
        QCOMPARE(lines(build(db(), bins, span)), table);
        QCOMPARE(lines(readBreakdown(db())), table);
    }

    // The end of each table: the bin holding the stop (or the empty bin after
    // a stop on a bin's last minute), then the subtotals and the grand total.
    void tableEnds_data() {
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QString>("stopDate");
        QTest::addColumn<QString>("stopTime");
        QTest::addColumn<QStringList>("tail");
        const QString sub = QStringLiteral("|--------------------|----|");
        // The vehicles pass at 14:40, 15:10 and 16:20. The last quarter holds the stop at 16:20,
        // the hour begun at 16:00 has one vehicle, and the grand total is 3.
        QTest::newRow("15, stop inside a bin")
            << "15"
            << "06/21/03"
            << "04:20 PM" << QStringList{"|16:15 - 16:30|1|", sub + "1", "|||3"};
        // 16:29 is the last minute of its quarter, so one further, empty bin follows before the
        // subtotal.
        QTest::newRow("15, stop on a bin's last minute")
            << "15"
            << "06/21/03"
            << "04:29 PM"
            << QStringList{"|16:15 - 16:30|1|", "|16:30 - 16:45|0|", sub + "1", "|||3"};
        // The bin ends on the hour, so the hour's subtotal of 1 is written as it closes. The
        // subtotal at the table's end then has nothing to add up and reads 0.
        QTest::newRow("15, last bin closes the hour")
            << "15"
            << "06/21/03"
            << "04:50 PM" << QStringList{"|16:45 - 17:00|0|", sub + "1", sub + "0", "|||3"};
        // The bin after midnight opens a new day and so carries its date. No vehicle passed on
        // that day, hence the 0.
        QTest::newRow("15, stop a day later")
            << "15"
            << "06/22/03"
            << "12:05 AM" << QStringList{"06/22/03|00:00 - 00:15|0|", sub + "0", "|||3"};
        // 16:59 is the last minute of its hour, yet no empty bin follows; the hour table differs
        // from the quarter-hour table in this. The subtotal of 3 is the whole day's.
        QTest::newRow("hour, stop inside an hour")
            << "60"
            << "06/21/03"
            << "04:59 PM" << QStringList{"|16:00 - 17:00|1|", sub + "3", "|||3"};
        // As with the quarter that closes an hour: the day's subtotal of 3, then an empty one of 0
        // at the end.
        QTest::newRow("hour, last bin closes the day")
            << "60"
            << "06/21/03"
            << "11:30 PM" << QStringList{"|23:00 - 00:00|0|", sub + "3", sub + "0", "|||3"};
        // The first day closes at 3 before the new date appears. A stop at 01:00 belongs to the
        // bin that begins then, so 01:00 - 02:00 is listed as well.
        QTest::newRow("hour, stop a day later")
            << "60"
            << "06/22/03"
            << "01:00 AM"
            << QStringList{sub + "3", "06/22/03|00:00 - 01:00|0|", "|01:00 - 02:00|0|", sub + "0",
                           "|||3"};
    }
    void tableEnds() {
        QFETCH(QString, bins);
        QFETCH(QString, stopDate);
        QFETCH(QString, stopTime);
        QFETCH(QStringList, tail);
        for (const char* t : {"14:40", "15:10", "16:20"}) {
            addVehicle(db(), QStringLiteral("2003-06-21"), QString::fromLatin1(t));
        }
        const QStringList table =
            lines(build(db(), bins, {kBatch, "06/21/03", "02:37 PM", stopDate, stopTime}));
        // Just the end is compared, as many lines as the row gives; the bins before it are the
        // concern of other tests.
        QCOMPARE(table.mid(table.size() - tail.size()), tail);
    }

    void firstBinHoldsTheStart_data() {
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QString>("first");
        // A start at 14:37 goes back to the beginning of its bin: 14:30 for quarters, 14:00 for
        // hours. The bin is listed though it is empty.
        QTest::newRow("15") << "15"
                            << "06/21/03|14:30 - 14:45|0|";
        QTest::newRow("hour") << "60"
                              << "06/21/03|14:00 - 15:00|0|";
    }
    void firstBinHoldsTheStart() {
        QFETCH(QString, bins);
        QFETCH(QString, first);
        const FlowSpan span{kBatch, "06/21/03", "02:37 PM", "06/21/03", "02:50 PM"};
        QCOMPARE(lines(build(db(), bins, span)).first(), first);
    }

    void vehicleOnABinsEdgeCountsInThatBinOnly() {
        addVehicle(db(), QStringLiteral("2003-06-21"), QStringLiteral("14:30"));
        addVehicle(db(), QStringLiteral("2003-06-21"), QStringLiteral("14:44"));
        addVehicle(db(), QStringLiteral("2003-06-21"), QStringLiteral("14:45"));
        const FlowSpan span{kBatch, "06/21/03", "02:30 PM", "06/21/03", "02:50 PM"};
        const QStringList table = lines(buildQuarterHourTable(db(), span));
        // 14:30 and 14:44 are the first and last minute of one bin and make its 2. 14:45 begins
        // the next, so a time shared by two labels is counted once.
        QCOMPARE(table.mid(0, 2), (QStringList{"06/21/03|14:30 - 14:45|2|", "|14:45 - 15:00|1|"}));
    }

    // A bin holds the stored times from its first to its last minute as the
    // store compares text, and the stored date as it is: a time with seconds
    // past a bin's last minute, one without its leading zero, or a date in
    // another form is in no bin, on either engine.
    void storedTextsFallAsTextComparesThem_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("binLine");  // empty: in no bin
        // One stored date and time with the line expected to count it, in the quarter-hour table
        // and in the hour table; an empty text means that no bin does.
        struct Case {
            const char* name;
            const char* date;
            const char* time;
            const char* quarter;
            const char* hour;
        };
        // As text, "14:14:30" comes after "14:14" and before "14:15", so it falls between two
        // quarters but lies inside the hour from "14:00" to "14:59". "9:05" and "24:00" sort after
        // "23:59", and an empty time before "00:00". Midnight of the next day is counted by the
        // quarters alone, because a stop at 23:59 gives them one more bin.
        const Case cases[] = {
            {"midnight", "2003-06-21", "00:00", "06/21/03|00:00 - 00:15|1|",
             "06/21/03|00:00 - 01:00|1|"},
            {"the day's last minute", "2003-06-21", "23:59", "|23:45 - 00:00|1|",
             "|23:00 - 00:00|1|"},
            {"the next midnight", "2003-06-22", "00:00", "06/22/03|00:00 - 00:15|1|", ""},
            {"a bin's last minute", "2003-06-21", "14:14", "|14:00 - 14:15|1|",
             "|14:00 - 15:00|1|"},
            {"seconds on a bin's first minute", "2003-06-21", "14:00:30", "|14:00 - 14:15|1|",
             "|14:00 - 15:00|1|"},
            {"seconds past a quarter's last minute", "2003-06-21", "14:14:30", "",
             "|14:00 - 15:00|1|"},
            {"seconds past an hour's last minute", "2003-06-21", "14:59:30", "", ""},
            {"no leading zero", "2003-06-21", "9:05", "", ""},
            {"24:00", "2003-06-21", "24:00", "", ""},
            {"no time", "2003-06-21", "", "", ""},
            {"a date with a space after it", "2003-06-21 ", "14:00", "", ""},
            {"a date in another form", "06/21/2003", "14:00", "", ""},
        };
        // Two engines, twelve cases and two widths make 48 rows.
        for (const char* engine : {"file", "server"}) {
            for (const Case& c : cases) {
                for (const char* bins : {"15", "60"}) {
                    const bool quarter = QLatin1String(bins) == QLatin1String("15");
                    QTest::addRow("%s, %s, %s", engine, bins, c.name)
                        << QString::fromLatin1(engine) << QString::fromLatin1(bins)
                        << QString::fromLatin1(c.date) << QString::fromLatin1(c.time)
                        << QString::fromLatin1(quarter ? c.quarter : c.hour);
                }
            }
        }
    }
    void storedTextsFallAsTextComparesThem() {
        // Has to come before the first vehicle is stored: it may replace the open database, and
        // vehicles added earlier would stay behind in the other one.
        USE_ENGINE();
        QFETCH(QString, bins);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, binLine);
        addVehicle(db(), date, time);
        // A span's times may be in 24-hour form or with AM and PM; this one mixes the two and
        // covers the whole day.
        const FlowSpan span{kBatch, "06/21/03", "00:00", "06/21/03", "11:59 PM"};
        const QStringList table = lines(build(db(), bins, span));
        QStringList counted;
        for (const QString& line : table) {
            // The third field is a bin's count. Subtotals have dashes there and the grand total
            // nothing, so neither is taken for a bin with one vehicle.
            if (line.section(QLatin1Char('|'), 2, 2) == QLatin1String("1")) {
                counted << line;
            }
        }
        // Comparing the list, not looking for one line, also catches a vehicle counted in a second
        // bin.
        QCOMPARE(counted, binLine.isEmpty() ? QStringList() : QStringList{binLine});
        // The grand total follows the bins: a vehicle that is in no bin is missing from it too,
        // though it is stored under this batch.
        QCOMPARE(table.last(), binLine.isEmpty() ? QStringLiteral("|||0") : QStringLiteral("|||1"));
    }

    // The counts are the survey handle's own: inside its open transaction
    // the vehicles it has stored but not committed are counted too.
    void countsWhatTheHandleSees_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("bins");
        QTest::addColumn<bool>("inTransaction");
        for (const char* engine : {"file", "server"}) {
            for (const char* bins : {"15", "60"}) {
                for (const bool open : {false, true}) {
                    QTest::addRow("%s, %s%s", engine, bins, open ? ", in a transaction" : "")
                        << QString::fromLatin1(engine) << QString::fromLatin1(bins) << open;
                }
            }
        }
    }
    void countsWhatTheHandleSees() {
        USE_ENGINE();
        QFETCH(QString, bins);
        QFETCH(bool, inTransaction);
        for (const char* t : {"22:21", "22:50", "23:05"}) {
            addVehicle(db(), QStringLiteral("2003-03-14"), QString::fromLatin1(t));
        }
        // Stays empty in the rows without a transaction. In the others it is still open and
        // uncommitted when the table is built and read back.
        std::optional<Transaction> open;
        if (inTransaction) {
            open.emplace(db());
            addVehicle(db(), QStringLiteral("2003-03-14"), QStringLiteral("22:40"));
            // The second uncommitted vehicle is past midnight, in a bin that would otherwise be
            // empty, so that one line tells whether it was counted.
            addVehicle(db(), QStringLiteral("2003-03-15"), QStringLiteral("00:05"));
        }
        const FlowSpan span{kBatch, "03/14/03", "10:20 PM", "03/15/03", "12:10 AM"};
        const QStringList table = lines(build(db(), bins, span));
        const QString night = inTransaction ? "1" : "0";
        // Only the first bin of a day carries the date, so the filter yields one line. The stop at
        // 00:10 lies in it for both widths.
        QCOMPARE(table.filter(QRegularExpression("^03/15/03")),
                 QStringList{"03/15/03|00:00 - " +
                             QString::fromLatin1(bins == QLatin1String("15") ? "00:15" : "01:00") +
                             "|" + night + "|"});
        // Three committed vehicles, and two more when the transaction is open.
        QCOMPARE(table.last(), inTransaction ? QStringLiteral("|||5") : QStringLiteral("|||3"));
        QCOMPARE(lines(readBreakdown(db())), table);
    }

    // A survey in a folder that cannot be written, even its file's log:
    // the table is the one built while it could be.
    void countsASurveyThatCannotBeWritten_data() {
        QTest::addColumn<QString>("bins");
        QTest::newRow("15") << "15";
        QTest::newRow("hour") << "60";
    }
    void countsASurveyThatCannotBeWritten() {
        // The test needs a read-only mount of its own and is skipped where none can be made.
        if (!kPrivateMounts) {
            QSKIP(kNoPrivateMounts);
        }
        QFETCH(QString, bins);
        // A folder apart from dir_, since the whole of it is made read-only and the other tests
        // still write there.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        const FlowSpan span{kBatch, "03/14/03", "10:20 PM", "03/16/03", "12:40 AM"};
        QStringList writable;
        {
            Database db = Database::open(path);
            // 7 has no factor in common with 24, nor 13 with 60, so the vehicles reach each hour
            // of the day and each minute of the hour, over three days.
            for (int v = 0; v < 500; ++v) {
                addVehicle(db, QDate(2003, 3, 14).addDays(v % 3).toString(Qt::ISODate),
                           QStringLiteral("%1:%2")
                               .arg(v * 7 % 24, 2, 10, QLatin1Char('0'))
                               .arg(v * 13 % 60, 2, 10, QLatin1Char('0')));
            }
            // Built while the folder can still be written, as the table to compare with. The block
            // then closes the handle before the mount.
            writable = lines(build(db, bins, span));
        }
        // Guards the comparison at the end: two tables without vehicles would agree whatever the
        // counting did.
        QVERIFY(writable.last() != QStringLiteral("|||0"));
        // Locals go in reverse order: the database opened below is closed first, then the mount
        // goes, and the folder is deleted last.
        Mounted mount;
        QVERIFY(mount.readOnly(folder.path()));
        Database db = Database::open(path);
        // Makes sure the survey really was opened without the right to write, as otherwise the
        // next line would prove nothing.
        QVERIFY(db.isReadOnly());
        QCOMPARE(lines(build(db, bins, span)), writable);
    }

    // Damage in the index of dates and times met while counting fails the
    // build with its fault, and leaves no table behind.
    void damageMetWhileCountingIsReportedAsDamage_data() {
        QTest::addColumn<QString>("bins");
        QTest::newRow("15") << "15";
        QTest::newRow("hour") << "60";
    }
    void damageMetWhileCountingIsReportedAsDamage() {
        QFETCH(QString, bins);
        const QString path = db().path();
        {
            // One transaction around the 40,000 inserts, so that they are committed once instead
            // of one by one.
            Transaction t(db());
            // Vehicle i passes at minute i of a day that starts over after 1,440, so i = 1500
            // gives 01:00. Each minute gets 27 or 28 vehicles, which makes the index large enough
            // to have pages beyond its first.
            for (int i = 0; i < 40000; ++i) {
                addVehicle(db(), QStringLiteral("2003-06-21"),
                           QStringLiteral("%1:%2")
                               .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0')));
            }
            t.commit();
        }
        // The file is closed before its bytes are changed, so no open handle holds good copies of
        // the page or writes over the damage.
        db_.reset();
        const qint64 page = pageOf(path, QStringLiteral("Veh_Data_When"), 2);
        // A page has to be found in the index; without this check the test could go on with
        // nothing damaged.
        QVERIFY(page > 0);
        QVERIFY(writeBytes(path, withPageZeroed(path, page)));
        // Opening still succeeds: the damage lies in one index page and is met when the counting
        // reads it.
        db_.emplace(Database::open(path));
        // The span takes in the whole day, so the counting has to go through the index entries of
        // each minute stored.
        const FlowSpan span{kBatch, "06/21/03", "00:00", "06/21/03", "11:59 PM"};
        try {
            build(db(), bins, span);
            // Reached when a table came back in spite of the damage, for instance with the lost
            // entries counted as zero.
            QFAIL("counted through a damaged index");
        } catch (const StoreError& e) {
            // The kind of fault matters, not just the failure: a damaged file must not pass for
            // some other store error.
            QCOMPARE(e.fault(), StoreFault::Damaged);
        }
        QVERIFY(readBreakdown(db()).empty());
    }

    void severalDaysGetTheirDatesAndDaySums() {
        addVehicle(db(), QStringLiteral("2003-03-14"), QStringLiteral("23:10"));
        addVehicle(db(), QStringLiteral("2003-03-15"), QStringLiteral("12:00"));
        addVehicle(db(), QStringLiteral("2003-03-15"), QStringLiteral("12:59"));
        addVehicle(db(), QStringLiteral("2003-03-16"), QStringLiteral("00:30"));
        const FlowSpan span{kBatch, "03/14/03", "11:05 PM", "03/16/03", "00:45"};
        const QStringList table = lines(buildHourTable(db(), span));
        // In order: the bin from 23:00 and its subtotal, 24 bins and their subtotal for the full
        // day, the bin after midnight and its subtotal, and the grand total; 30 rows.
        QCOMPARE(table.size(), 1 + 1 + 24 + 1 + 1 + 1 + 1);
        // A line starts with a digit only if it has a date, so this lists the first bin of each of
        // the three days.
        QCOMPARE(table.filter(QRegularExpression("^\\d")),
                 (QStringList{"03/14/03|23:00 - 00:00|1|", "03/15/03|00:00 - 01:00|0|",
                              "03/16/03|00:00 - 01:00|1|"}));
        // The day sums start afresh at midnight: 1, then 2 for the two vehicles in the hour from
        // 12:00, then 1.
        QCOMPARE(table.filter(QStringLiteral("----|")),
                 (QStringList{"|--------------------|----|1", "|--------------------|----|2",
                              "|--------------------|----|1"}));
        QVERIFY(table.contains(QStringLiteral("|12:00 - 13:00|2|")));
        QCOMPARE(table.last(), QStringLiteral("|||4"));
    }

    // Five days of 15-minute bins: each bin holds the vehicles stored in
    // its minutes, and the subtotals and the grand total add them up.
    void aLongSurveyIsCountedBinForBin_data() {
        QTest::addColumn<QString>("bins");
        QTest::newRow("15") << "15";
        QTest::newRow("hour") << "60";
    }
    void aLongSurveyIsCountedBinForBin() {
        QFETCH(QString, bins);
        const int width = bins.toInt();
        const QDate first(2003, 6, 21);
        // Counted here apart from the store, as the figures to hold the table against. Bins
        // without vehicles have no entry.
        QMap<std::pair<QDate, int>, qint64> expected;  // day and bin's first minute
        {
            Transaction t(db());
            for (int v = 0; v < 6000; ++v) {
                const QDate day = first.addDays(v % 5);
                // 7919 has no factor in common with 1440, so the minutes spread over the whole day
                // instead of bunching in a few bins.
                const int minute = (v * 7919) % 1440;
                addVehicle(db(), day.toString(Qt::ISODate),
                           QStringLiteral("%1:%2")
                               .arg(minute / 60, 2, 10, QLatin1Char('0'))
                               .arg(minute % 60, 2, 10, QLatin1Char('0')));
                // Goes back to the first minute of the bin: minute 877, which is 14:37, becomes
                // 870 (14:30) for a width of 15 and 840 (14:00) for 60.
                ++expected[{day, minute - minute % width}];
            }
            t.commit();
        }
        const FlowSpan span{kBatch, "06/21/03", "00:00", "06/25/03", "11:59 PM"};
        // Holds the date last seen, because the bins after a day's first one leave theirs empty.
        QDate day;
        qint64 total = 0;
        int binRows = 0;
        for (const BreakdownRow& row : build(db(), bins, span)) {
            if (!row.cDate.isEmpty()) {
                // Qt reads a two-digit year as one of the 1900s, so "03" comes out as 1903 and
                // needs the hundred years added.
                day = QDate::fromString(row.cDate, QStringLiteral("MM/dd/yy")).addYears(100);
            }
            // Only bins have a dash with blanks around it; the dashes of a subtotal have none.
            if (row.cTime.contains(QStringLiteral(" - "))) {
                const QTime from = QTime::fromString(row.cTime.left(5), QStringLiteral("HH:mm"));
                // A bin missing from the map gives 0, so the empty bins are checked as well.
                const qint64 want = expected.value({day, from.hour() * 60 + from.minute()});
                QVERIFY2(row.cCount == QString::number(want),
                         qPrintable(row.cDate + ' ' + row.cTime + ' ' + row.cCount));
                total += want;
                ++binRows;
            }
        }
        // 480 quarters and one more, since 23:59 is the last minute of a quarter; for hours 120
        // and no more.
        QCOMPARE(binRows, 5 * 1440 / width + (width == 15 ? 1 : 0));
        QCOMPARE(total, qint64(6000));
        QCOMPARE(lines(readBreakdown(db())).last(), QStringLiteral("|||6000"));
    }

    // On a server a flow table costs the same few statements whatever the
    // survey's length: all its bins counted at once and its rows stored at
    // once, as are the tidy bins read for other programs.
    void statementsSentDoNotGrowWithTheSurvey_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        // The rows run on the server only, and "tidy 15" and "tidy 60" stand for the bins made for
        // other programs in place of the stored table.
        QTest::newRow("15") << "server" << "15";
        QTest::newRow("hour") << "server" << "60";
        QTest::newRow("tidy 15") << "server" << "tidy 15";
        QTest::newRow("tidy hour") << "server" << "tidy 60";
    }
    void statementsSentDoNotGrowWithTheSurvey() {
        USE_ENGINE();
        QFETCH(QString, table);
        const QDate first(2003, 6, 1);
        {
            Transaction t(db());
            for (int day = 0; day < 30; ++day) {
                // Hours 0, 3, 6 and so on to 21 give 8 vehicles a day, so 240 in the thirty days.
                for (int hour = 0; hour < 24; hour += 3) {
                    addVehicle(db(), first.addDays(day).toString(Qt::ISODate),
                               QStringLiteral("%1:07").arg(hour, 2, 10, QLatin1Char('0')));
                }
            }
            t.commit();
        }
        const bool tidy = table.startsWith(QLatin1String("tidy"));
        qint64 vehicles = 0;
        // Builds the table from 1 June to the stop date and returns how many statements that took,
        // as the difference of the handle's running count. The vehicles found are left in the
        // variable outside.
        const auto sentFor = [&](const QString& stopDate) {
            const FlowSpan span{kBatch, "06/01/03", "00:00", stopDate, "11:30 PM"};
            const qint64 before = db().statementsSent();
            // Set back on each call; otherwise the tidy bins, which are added up, would carry over
            // the sum of the call before.
            vehicles = 0;
            if (tidy) {
                TidySurvey survey;
                survey.batch = kBatch;
                survey.span = span;
                // The width follows the word and its blank: "tidy 15" without its first five
                // characters is "15".
                for (const TidyFlowBin& bin : tidyFlowBins(db(), survey, table.mid(5).toInt())) {
                    vehicles += bin.approaching;
                }
            } else {
                // The last row is the grand total, which stands in the hour-total column.
                vehicles = build(db(), table, span).back().cHourTotal.toLongLong();
            }
            return db().statementsSent() - before;
        };
        // The result is dropped on purpose: statements that are sent once per connection would
        // otherwise make the first measurement larger than the second.
        sentFor(QStringLiteral("06/01/03"));  // what a connection prepares once
        const qint64 oneDay = sentFor(QStringLiteral("06/01/03"));
        // The counts of vehicles show that the spans really differ, 8 against 240, so equal
        // numbers of statements mean something.
        QCOMPARE(vehicles, qint64(8));
        const qint64 month = sentFor(QStringLiteral("06/30/03"));
        QCOMPARE(vehicles, qint64(240));
        QCOMPARE(month, oneDay);
        // More than none shows that the counter works at all, and the limit of 8 keeps the equal
        // numbers from being equally large ones.
        QVERIFY2(oneDay > 0 && oneDay <= 8, qPrintable(QString::number(oneDay)));
    }

    // The tidy flow bins split each bin's vehicles by direction and take
    // the whole speeds a sign measures, alike on both engines.
    void tidyBinsSplitDirectionsAndSpeeds_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << "file";
        QTest::newRow("server") << "server";
    }
    void tidyBinsSplitDirectionsAndSpeeds() {
        USE_ENGINE();
        struct Vehicle {
            const char* time;
            const char* direction;
            int speed;  // -1: none
        };
        // The first five fall in the bin from 14:00, the last two in the one from 14:15. They
        // cover a direction left empty, an unknown sign, a speed out of range, no speed at all and
        // a speed of zero.
        const Vehicle vehicles[] = {{"14:01", "+", 30}, {"14:02", "+", 30},  {"14:03", "-", 45},
                                    {"14:04", "", 20},  {"14:05", "x", 1000}, {"14:20", "+", -1},
                                    {"14:21", "-", 0}};
        Statement q(db(), QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                         "Veh_Direction, Speed, Time, Date) "
                                         "VALUES (?1, 0, ?2, ?3, ?4, '2003-06-21')"));
        for (const Vehicle& v : vehicles) {
            q.bind(1, kBatch).bind(2, v.direction).bind(4, v.time);
            if (v.speed < 0) {
                // A missing speed is stored as null. Binding -1 would store a number, which is a
                // different case.
                q.bindNull(3);
            } else {
                q.bind(3, v.speed);
            }
            q.run();
        }
        TidySurvey survey;
        survey.batch = kBatch;
        // The limit that the counts of speeding vehicles go by; 45 is over it, and 30 is not.
        survey.postedLimit = 35;
        survey.span = {kBatch, "06/21/03", "14:00", "06/21/03", "14:25"};
        const std::vector<TidyFlowBin> bins = tidyFlowBins(db(), survey, 15);
        // The stop at 14:25 lies inside the second quarter, so no third bin follows.
        QCOMPARE(bins.size(), std::size_t(2));
        QCOMPARE(bins[0].approaching, qint64(2));
        QCOMPARE(bins[0].receding, qint64(1));
        // The empty direction and the "x" both count as unknown; the vehicles are not dropped,
        // which keeps the total at 2 + 1 + 2 = 5.
        QCOMPARE(bins[0].unknown, qint64(2));
        QCOMPARE(bins[0].total, qint64(5));
        QVERIFY(bins[0].meanSpeed.has_value());
        // (30 + 30 + 45 + 20) / 4 = 31.25: the speed of 1000 is left out of both the sum and the
        // number divided by, though its vehicle is counted in the total.
        QCOMPARE(*bins[0].meanSpeed, 31.25);
        // The 45 alone; the 1000 is not a speed the bins use, so it is not over the limit either.
        QCOMPARE(bins[0].overLimit, qint64(1));
        QCOMPARE(bins[1].approaching, qint64(1));
        QCOMPARE(bins[1].receding, qint64(1));
        QCOMPARE(bins[1].unknown, qint64(0));
        QVERIFY(bins[1].meanSpeed.has_value());
        // Zero is a speed and a missing one is not: the mean comes from the receding vehicle alone
        // and is 0, not absent. The vehicle without a speed is still counted as approaching.
        QCOMPARE(*bins[1].meanSpeed, 0.0);
        QCOMPARE(bins[1].overLimit, qint64(0));
    }

    // Summary keeps two-digit years; whatever the survey's century, every
    // vehicle of it lands in a bin.
    void everyVehicleOfTheSurveyIsCounted_data() {
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QString>("startDate");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QString>("firstBin");
        // Seconds after the start. From 14:05 they give 14:05:05, 14:06:05 and 15:11:40, so the
        // first bin has two vehicles in either table.
        const QList<int> sameDay = {5, 65, 4000};
        // From 23:00 they give 23:01:00, then 00:01:40 and 01:01:40 on the next day, so one
        // vehicle is in the first bin and two lie beyond the turn of the year.
        const QList<int> pastMidnight = {60, 3700, 7300};
        for (const char* bins : {"15", "60"}) {
            // Returns a pointer because newRow() gives a reference that the lambda's return type
            // would not keep; the rows below dereference it and stream their values in.
            const auto row = [bins](const char* name) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(bins, name)));
            };
            const bool q = QLatin1String(bins) == QLatin1String("15");
            const QString afternoon = q ? "14:00 - 14:15" : "14:00 - 15:00";
            const QString lateEvening = q ? "23:00 - 23:15" : "23:00 - 00:00";
            *row("1999") << bins << "06/21/1999"
                         << "14:05" << sameDay << "06/21/99|" + afternoon + "|2|";
            *row("2000") << bins << "06/21/2000"
                         << "14:05" << sameDay << "06/21/00|" + afternoon + "|2|";
            *row("2099") << bins << "06/21/2099"
                         << "14:05" << sameDay << "06/21/99|" + afternoon + "|2|";
            *row("2100") << bins << "06/21/2100"
                         << "14:05" << sameDay << "06/21/00|" + afternoon + "|2|";
            *row("year 99 in four digits") << bins << "06/21/0099"
                                           << "14:05" << sameDay << "06/21/99|" + afternoon + "|2|";
            *row("12/31/1999 into 2000")
                << bins << "12/31/1999"
                << "23:00" << pastMidnight << "12/31/99|" + lateEvening + "|1|";
            *row("12/31/99 into 2100")
                << bins << "12/31/99"
                << "23:00" << pastMidnight << "12/31/99|" + lateEvening + "|1|";
            *row("12/31/2099 into 2100")
                << bins << "12/31/2099"
                << "23:00" << pastMidnight << "12/31/99|" + lateEvening + "|1|";
        }
    }
    void everyVehicleOfTheSurveyIsCounted() {
        QFETCH(QString, bins);
        QFETCH(QString, startDate);
        QFETCH(QString, startTime);
        QFETCH(QList<int>, offsets);
        QFETCH(QString, firstBin);
        importSurveyAt(db(), kBatch, startDate, startTime, offsets);
        // A second survey in the same database, with the same start time and offsets. Its vehicles
        // must not get into the first one's bins, which the totals below would show.
        importSurveyAt(db(), QStringLiteral("062103-B"), "06/21/2003", startTime, offsets);
        const std::optional<ShownSurvey> survey = readShownSurvey(db(), kBatch);
        QVERIFY(survey);
        // 06/21/1999 and 06/21/2099 both print as 06/21/99, so the printed date alone does not say
        // which century the stored vehicles are in. A wrong one would leave the bins empty.
        const QStringList table = lines(build(db(), bins, flowSpanOf(*survey)));
        QCOMPARE(table.first(), firstBin);
        qint64 binned = 0;
        // Picks the bins, leaving out the subtotals and the grand total, so that no vehicle is
        // added up twice.
        for (const QString& line : table.filter(QStringLiteral(" - "))) {
            binned += line.section(QLatin1Char('|'), 2, 2).toLongLong();
        }
        QCOMPARE(binned, qint64(offsets.size()));
        QCOMPARE(table.last(), QStringLiteral("|||%1").arg(offsets.size()));
        // The stored texts stay as the reports print them.
        QCOMPARE(survey->summary.startDate, firstBin.left(8));
    }

    void surveyWithoutVehiclesGivesZeros_data() {
        QTest::addColumn<QString>("bins");
        QTest::newRow("15") << "15";
        QTest::newRow("hour") << "60";
    }
    void surveyWithoutVehiclesGivesZeros() {
        QFETCH(QString, bins);
        // A vehicle inside the span but of another survey, so that zeros come from telling the
        // surveys apart and not from an empty database.
        addVehicle(db(), QStringLiteral("2003-06-21"), QStringLiteral("14:40"), "062103-B");
        const FlowSpan span{kBatch, "06/21/03", "02:37 PM", "06/21/03", "06:00 PM"};
        for (const BreakdownRow& row : build(db(), bins, span)) {
            // A bin shows 0, a subtotal its dashes and the grand total an empty count.
            QVERIFY(row.cCount == QLatin1String("0") || row.cCount == QLatin1String("----") ||
                    row.cCount.isEmpty());
            QVERIFY(row.cHourTotal.isEmpty() || row.cHourTotal == QLatin1String("0"));
        }
    }

    void grandTotalIsTheVehiclesInsideTheSpan_data() {
        QTest::addColumn<QString>("bins");
        QTest::addColumn<QString>("total");
        // Inside: 14:30 to 16:44 (15) or 14:00 to 16:59 (hour).
        QTest::newRow("15") << "15"
                            << "4";
        QTest::newRow("hour") << "60"
                              << "6";
    }
    void grandTotalIsTheVehiclesInsideTheSpan() {
        QFETCH(QString, bins);
        QFETCH(QString, total);
        // In quarters 14:30, 15:00, 15:59 and 16:44 are counted, which makes 4. The hours reach
        // further on both sides and take in 14:05 and 16:50 too, making 6. 17:00 is past the end
        // of either.
        for (const char* t : {"14:05", "14:30", "15:00", "15:59", "16:44", "16:50", "17:00"}) {
            addVehicle(db(), QStringLiteral("2003-06-21"), QString::fromLatin1(t));
        }
        // The right time on the day before; the next line stores the right day and time for
        // another survey. Neither belongs in the total.
        addVehicle(db(), QStringLiteral("2003-06-20"), QStringLiteral("15:00"));
        addVehicle(db(), QStringLiteral("2003-06-21"), QStringLiteral("15:00"), "062103-B");
        const FlowSpan span{kBatch, "06/21/03", "02:37 PM", "06/21/03", "04:30 PM"};
        QCOMPARE(lines(build(db(), bins, span)).last(), "|||" + total);
    }

    void failurePartWayLeavesBreakdownEmpty_data() {
        QTest::addColumn<QString>("bins");
        QTest::newRow("15") << "15";
        QTest::newRow("hour") << "60";
    }
    void failurePartWayLeavesBreakdownEmpty() {
        QFETCH(QString, bins);
        // The hour table of this span has six rows and the quarter-hour table more. The trigger
        // below refuses a row once three are there, so either build fails with part of its table
        // written.
        const FlowSpan span{kBatch, "03/14/03", "10:20 PM", "03/15/03", "12:40 AM"};
        buildQuarterHourTable(db(), span);  // the table a failed build must not leave behind
        // The table is built where the program keeps it, so the fault goes there.
        db().flowTableStore(true)->exec(
            QStringLiteral("CREATE TRIGGER fail_when_full BEFORE INSERT ON Breakdown "
                           "WHEN (SELECT count(*) FROM Breakdown) >= 3 "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        try {
            build(db(), bins, span);
            QFAIL("the build reported success");
        } catch (const StoreError& e) {
            // The message of the fault has to reach the caller, who could otherwise not tell why
            // no table came.
            QVERIFY(e.message().contains(QStringLiteral("disk is full")));
        }
        // Neither the three rows written before the fault nor the earlier table remain, so half a
        // table cannot be taken for a whole one.
        QVERIFY(readBreakdown(db()).empty());
    }

    // A flow table is the program's own: building one leaves the survey
    // file byte for byte as it was (its log empty too), and the Breakdown
    // an older program left in it stays. Every handle on the file reads the
    // table built while one is open; once none is, the file's own again.
    void buildingWritesNothingIntoTheFile_data() {
        QTest::addColumn<QString>("bins");
        QTest::newRow("15") << "15";
        QTest::newRow("hour") << "60";
    }
    void buildingWritesNothingIntoTheFile() {
        QFETCH(QString, bins);
        for (const char* t : {"22:21", "22:50", "23:05"}) {
            addVehicle(db(), QStringLiteral("2003-03-14"), QString::fromLatin1(t));
        }
        // Stands for a table stored in the survey file itself, different from the one built below
        // so that the two can be told apart.
        db().exec(
            QStringLiteral("INSERT INTO Breakdown (cDate, cTime, cCount, cHourTotal) "
                           "VALUES ('06/21/03', '14:00 - 15:00', '4', ''), "
                           "('', '', '', '4')"));
        const QStringList older = {"06/21/03|14:00 - 15:00|4|", "|||4"};
        const QString path = db().path();
        db_.reset();
        // Read after the handle is closed, so that the vehicles and the older table are in the
        // file and not still in its log.
        const QByteArray before = testing::bytesOf(path);
        // An unreadable file would give no bytes, and the comparisons below would then hold for
        // the wrong reason.
        QVERIFY(!before.isEmpty());

        const FlowSpan span{kBatch, "03/14/03", "10:20 PM", "03/14/03", "11:10 PM"};
        {
            // Opened before anything is built, to show that a handle already open sees the new
            // table as well.
            Database reader = Database::open(path);
            Database builder = Database::open(path);
            // Until a table is built, reading falls back on the one in the file.
            QCOMPARE(lines(readBreakdown(builder)), older);
            const QStringList built = lines(build(builder, bins, span));
            QCOMPARE(built.last(), QStringLiteral("|||3"));
            QCOMPARE(lines(readBreakdown(builder)), built);
            QCOMPARE(lines(readBreakdown(reader)), built);
            // A handle opened after the build finds the same table, though nothing of it is in the
            // file.
            QCOMPARE(lines(readBreakdown(Database::open(path))), built);
            // Naming the table with main goes straight to the one in the survey file, past the
            // built table, and finds its two old rows.
            Statement stored(reader, QStringLiteral("SELECT count(*) FROM main.Breakdown"));
            QVERIFY(stored.step());
            QCOMPARE(stored.integer(0), qint64(2));
            // Compared while the handles are still open, when a write would show either here or in
            // the log checked next.
            QCOMPARE(testing::bytesOf(path), before);
            // A log that does not exist has size 0 too, so both a missing and an empty one pass.
            QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), qint64(0));
        }
        // The handles of the block are closed, and the built table went with the last of them.
        QCOMPARE(lines(readBreakdown(Database::open(path))), older);
        QCOMPARE(testing::bytesOf(path), before);
    }

    // Ten days of bins: the build tells its progress every few dozen bins
    // and at the end; one not cancelled gives the very table built
    // unwatched, one cancelled stops at once and leaves Breakdown empty, not
    // the table before it.
    void progressAndCancel_data() {
        QTest::addColumn<QString>("bins");
        // The number of the progress call that answers no. Calls are counted from 1, so 0 matches
        // none of them.
        QTest::addColumn<int>("cancelAtCall");  // 0: never
        QTest::newRow("15, watched") << "15" << 0;
        QTest::newRow("hour, watched") << "60" << 0;
        QTest::newRow("15, cancelled") << "15" << 1;
        QTest::newRow("hour, cancelled") << "60" << 1;
        QTest::newRow("15, cancelled part-way") << "15" << 3;
        QTest::newRow("hour, cancelled part-way") << "60" << 3;
    }
    void progressAndCancel() {
        QFETCH(QString, bins);
        QFETCH(int, cancelAtCall);
        for (int day = 0; day < 10; ++day) {
            addVehicle(db(), QDate(2003, 3, 14).addDays(day).toString(Qt::ISODate), "12:00");
        }
        const FlowSpan span{kBatch, "03/14/03", "10:20 PM", "03/24/03", "10:40 PM"};
        // Also leaves a full table in Breakdown, which a cancelled build then has to clear away.
        const QStringList unwatched = lines(build(db(), bins, span));
        QList<qint64> done;
        qint64 total = 0;
        const Progress progress([&](qint64 d, qint64 t) {
            done << d;
            total = t;
            // False asks the build to stop. With 3, the first two calls answer true and the third
            // one stops it.
            return done.size() != cancelAtCall;
        });
        const auto watched = [&] {
            return bins == QLatin1String("15") ? buildQuarterHourTable(db(), span, progress)
                                               : buildHourTable(db(), span, progress);
        };
        if (cancelAtCall == 0) {
            // Watching must not change the result. The number of calls is held to one for 32 rows:
            // the hour table has 253 rows here, so at most 7 calls.
            QCOMPARE(lines(watched()), unwatched);
            // With few vehicles the bins may all be done between two
            // tellings; the last one tells the whole.
            QVERIFY2(!done.isEmpty() && done.size() <= unwatched.size() / 32,
                     qPrintable(QString::number(done.size())));
            // Progress may stand still but not go back, and the last call has to report the full
            // amount.
            QVERIFY(std::is_sorted(done.begin(), done.end()));
            QCOMPARE(done.last(), total);
            // What follows is for the rows that cancel.
            return;
        }
        QVERIFY_THROWS_EXCEPTION(Cancelled, watched());
        // No further call came after the one that answered no, so the build stopped right there.
        QCOMPARE(done.size(), cancelAtCall);
        QVERIFY(readBreakdown(db()).empty());
        // The stop left the survey's handle as it was: the next build counts.
        QCOMPARE(lines(build(db(), bins, span)), unwatched);
    }

    void unreadableSpanBuildsNothing_data() {
        QTest::addColumn<QString>("startDate");
        QTest::addColumn<QString>("stopTime");
        // An empty start date is what a survey without a summary gives; the other row's time puts
        // PM after an hour that is past noon already.
        QTest::newRow("no summary row") << ""
                                        << "";
        QTest::newRow("13 o'clock") << "06/21/03"
                                    << "13:10 PM";
    }
    void unreadableSpanBuildsNothing() {
        QFETCH(QString, startDate);
        QFETCH(QString, stopTime);
        // An hour table is stored first, so that it can be told from the quarter-hour table asked
        // for next.
        buildHourTable(db(), {kBatch, "06/21/03", "02:37 PM", "06/21/03", "02:50 PM"});
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            buildQuarterHourTable(db(), {kBatch, startDate, "02:37 PM", "06/21/03", stopTime}));
        // The span is read before the old table is cleared, so a span that makes no sense leaves
        // the table before it in place. A build that fails or is cancelled later leaves none.
        QCOMPARE(lines(readBreakdown(db())).first(), QStringLiteral("06/21/03|14:00 - 15:00|0|"));
    }
};

QTEST_MAIN(BreakdownTest)
#include "test_breakdown.moc"
