// The import of a download into a real survey database: the operator's
// checks, the duplicate refusal, the rows stored and what a failure leaves.
#include "stats/summary.h"
#include "stats/text_forms.h"
#include "store/schema.h"
#include "store/stored_forms.h"
#include "survey/import.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

// A header with its mark and the five characters after it, the records, and
// two more approaching vehicles before the end mark: the reader drops those
// two, so every record given is kept when the last one approaches.
QByteArray download(const QByteArray& records) {
    // "RECS:" supplies the five characters after the mark. The records must end with a comma,
    // because the two extra vehicles are appended directly: "035" and "9" would otherwise run
    // together as "0359" and the last record would be lost.
    return "LOC CODE: 40217 START 06/21/03 14:05*RECS:" + records + "9,+,030,9,+,031,*,";
}

// A complete set of inputs that imports without complaint. Tests change single fields of it, so a
// refusal can be traced to the field changed. Times come from here and not from the download's
// header: a test that sets startTime to 23:50 gets its vehicles counted from 23:50.
ImportInputs panel() {
    ImportInputs in;
    in.batchNumber = QStringLiteral("062103-A");
    in.locationCode = QStringLiteral("40217");
    in.location = QStringLiteral("Elm Street at the school");
    in.batchDate = QStringLiteral("06/21/2003");
    in.startTime = QStringLiteral("14:05");
    in.postedSpeed = QStringLiteral("035");
    in.cutoff = QStringLiteral("040");
    in.alarm = QStringLiteral("045");
    in.radarMode = QStringLiteral("KPH");
    in.direction = QStringLiteral("North");
    in.zone = QStringLiteral("School");
    return in;
}

AfterVehicles statistics(const ImportInputs& in) {
    // The inputs are captured by copy, so the returned function stays valid after the caller's
    // object changes or goes. It works on the connection the import hands it and reads the rows of
    // that batch number.
    return [in](Database& db, const VehicleTally&) {
        writeSummary(db, computeSummary(db, {in.batchNumber, in.postedSpeed, in.radarMode,
                                             in.batchDate, in.startTime}));
    };
}

qint64 rows(Database& db, const char* table, const QString& batch) {
    // A table name cannot be a bound parameter, so it is quoted into the statement, while the
    // batch number is bound. Parameters count from 1 and result columns from 0. A count(*) yields
    // a row even when nothing matches, so a missing survey gives 0.
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Batch_Number = ?1")
                        .arg(quoteIdentifier(QString::fromLatin1(table))));
    q.bind(1, batch);
    q.step();
    return q.integer(0);
}

// An empty string stands for a missing Radar row, which the failure test relies on after deleting
// it.
QString radarMode(Database& db) {
    Statement q(db, QStringLiteral("SELECT Radar_Mode FROM Radar ORDER BY rowid"));
    return q.step() ? q.text(0) : QString();
}

const QByteArray kThreeVehicles = "5,+,030,65,-,041,130,+,035,";

}  // namespace

class ImportTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees
    // surveys stored by another. The old file has to go first because the path stays the same
    // throughout the run.
    void init() {
        path_ = dir_.filePath(QStringLiteral("vimbel.mdb"));
        QFile::remove(path_);
        createEmptyDatabase(path_);
    }

    void storesTheWholeSurvey() {
        const ImportInputs in = panel();
        const ImportResult result =
            importSurvey(path_, in, download(kThreeVehicles), statistics(in));
        QCOMPARE(result.outcome, ImportOutcome::Added);
        QCOMPARE(importMessage(result), QStringLiteral("3 records added"));

        Database db = Database::open(path_);
        Statement h(db, QStringLiteral("SELECT * FROM Header"));
        QVERIFY(h.step());
        QCOMPARE(h.text("Batch_Number"), in.batchNumber);
        QCOMPARE(h.text("Date"), in.batchDate);
        QCOMPARE(h.text("Time"), in.startTime);
        // This column takes the posted speed, 035, and not the alarm speed, which is 045 in
        // panel(). The two differ so that a mix-up would show.
        QCOMPARE(h.text("Violation_Alert"), QStringLiteral("035"));
        QCOMPARE(h.text("Blank_Speed"), in.cutoff);
        QCOMPARE(h.text("Zone"), in.zone);
        QCOMPARE(radarMode(db), QStringLiteral("KPH"));

        Statement v(db, QStringLiteral("SELECT * FROM Veh_Data ORDER BY rowid"));
        QStringList vehicles;
        while (v.step()) {
            vehicles << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(v.integer("Offset"))
                            .arg(v.text("Veh_Direction"))
                            .arg(v.integer("Speed"))
                            .arg(v.text("Time"), v.text("Date"));
        }
        // Offsets are seconds after the 14:05 start and the stored time keeps whole minutes: 5
        // stays at 14:05, 65 gives 14:06 and 130 gives 14:07. Speeds lose their leading zero as
        // integers, and dates are stored with the year first.
        QCOMPARE(vehicles, (QStringList{"5 + 30 14:05 2003-06-21", "65 - 41 14:06 2003-06-21",
                                        "130 + 35 14:07 2003-06-21"}));
        QCOMPARE(rows(db, "Summary", in.batchNumber), 1);
    }

    void operatorFieldsAreCheckedInOrder_data() {
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("message");
        // The first three rows empty two fields at once, and the message must name the one checked
        // earlier. Here the zone is missing too, but the location is reported.
        QTest::newRow("location first")
            << QStringList{"location", "zone"} << "You must input a valid location!";
        QTest::newRow("direction") << QStringList{"direction", "postedSpeed"}
                                   << "You must select the direction of traffic in the survey!";
        QTest::newRow("zone") << QStringList{"zone", "postedSpeed"}
                              << "You must select the survey zone!";
        QTest::newRow("posted speed")
            << QStringList{"postedSpeed"} << "You must input the posted speed limit of the survey!";
    }
    void operatorFieldsAreCheckedInOrder() {
        QFETCH(QStringList, emptied);
        QFETCH(QString, message);
        ImportInputs in = panel();
        // A location that is not emptied holds three blanks. The later rows still get past the
        // location check, which shows that blanks count as input.
        in.location = emptied.contains("location") ? QString() : QStringLiteral("   ");
        in.direction = emptied.contains("direction") ? QString() : in.direction;
        in.zone = emptied.contains("zone") ? QString() : in.zone;
        in.postedSpeed = emptied.contains("postedSpeed") ? QString() : in.postedSpeed;
        const ImportResult result = importSurvey(path_, in, download(kThreeVehicles));
        QCOMPARE(importMessage(result), message);
        Database db = Database::open(path_);
        // A refusal at this stage must leave no header row, or the corrected attempt would be
        // turned away as a duplicate.
        QCOMPARE(rows(db, "Header", in.batchNumber), 0);
    }

    void aStoredBatchNumberIsRefused() {
        ImportInputs in = panel();
        QCOMPARE(importSurvey(path_, in, download(kThreeVehicles)).outcome, ImportOutcome::Added);
        // The second attempt asks for another radar mode, so that the check below can tell whether
        // a refused import touched the Radar row. It must still read KPH.
        in.radarMode = QStringLiteral("MPH");
        const ImportResult again = importSurvey(path_, in, download(kThreeVehicles));
        QCOMPARE(importMessage(again),
                 QStringLiteral("Duplicate Batch Number found. Select a higher letter for the "
                                "Batch Number and try again."));
        Database db = Database::open(path_);
        QCOMPARE(rows(db, "Header", in.batchNumber), 1);
        QCOMPARE(rows(db, "Veh_Data", in.batchNumber), 3);
        QCOMPARE(radarMode(db), QStringLiteral("KPH"));

        in.batchNumber = QStringLiteral("062103-a");  // letter case makes it another survey
        QCOMPARE(importSurvey(db, in, download(kThreeVehicles)).outcome, ImportOutcome::Added);
    }

    void aFailureLeavesNothingOfTheSurvey_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("dropRadar");
        QTest::addColumn<ImportOutcome>("outcome");
        QTest::addColumn<QString>("says");  // a part of the operator's message
        const QByteArray good = download(kThreeVehicles);
        const QString corrupt = QStringLiteral(
            "This data file has errors and cannot be processed - download another data file to "
            "process");
        // Both vehicles carry a -, so there is no + to count back from the end mark and the reader
        // finds no records.
        QTest::newRow("no approaching vehicle") << QByteArray("HDR*RECS:5,-,030,65,-,041,*,") << ""
                                                << "" << false << ImportOutcome::Failed << corrupt;
        QTest::newRow("no end mark") << QByteArray("HDR*RECS:5,+,030,65,+,041,130,+,035,") << ""
                                     << "" << false << ImportOutcome::Failed << corrupt;
        // Without any "*" the text gets an outcome and message of its own, apart from the general
        // one for damaged data.
        QTest::newRow("no header mark") << QByteArray("HDR RECS:5,+,030,65,+,041,130,+,035,") << ""
                                        << "" << false << ImportOutcome::NoSurveyHeader
                                        << "This data file has no survey header";
        // A later offset without digits falls back on the previous one, but the first has nothing
        // to fall back on, so the whole import fails.
        QTest::newRow("first offset no number") << download("x,+,030,65,+,041,") << ""
                                                << "" << false << ImportOutcome::Failed << corrupt;
        QTest::newRow("speed no number") << download("5,+,03a,65,+,041,") << ""
                                         << "" << false << ImportOutcome::Failed << corrupt;
        QTest::newRow("start time no number")
            << good << "startTime"
            << "1x:05" << false << ImportOutcome::Failed << corrupt;
        QTest::newRow("start date no date") << good << "batchDate"
                                            << "13/45/2003" << false << ImportOutcome::NonDate
                                            << "The survey data has a NON-date element";
        // The download is good here and just the letter case of the mode is wrong, yet the result
        // is the same as for damaged data, and the vehicles must not remain.
        QTest::newRow("statistics fail") << good << "radarMode"
                                         << "mph" << false << ImportOutcome::Failed << corrupt;
        // The database lacks its one Radar row: the download is not at fault.
        QTest::newRow("no Radar row") << good << ""
                                      << "" << true << ImportOutcome::DatabaseFailed
                                      << "the survey database is damaged. The download is kept";
    }
    void aFailureLeavesNothingOfTheSurvey() {
        QFETCH(QByteArray, text);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, dropRadar);
        QFETCH(ImportOutcome, outcome);
        QFETCH(QString, says);

        // An earlier survey under MPH gives the failing import something to damage: its three
        // vehicles and the mode in the Radar row must both survive.
        ImportInputs earlier = panel();
        earlier.batchNumber = QStringLiteral("062003-A");
        earlier.radarMode = QStringLiteral("MPH");
        QCOMPARE(
            importSurvey(path_, earlier, download(kThreeVehicles), statistics(earlier)).outcome,
            ImportOutcome::Added);
        Database db = Database::open(path_);
        // The row is deleted after the earlier import, because an import without it fails.
        if (dropRadar) {
            db.exec(QStringLiteral("DELETE FROM Radar"));
        }

        ImportInputs in = panel();
        // Rows with an empty field name match none of these three and keep the values of panel().
        in.startTime = field == "startTime" ? value : in.startTime;
        in.batchDate = field == "batchDate" ? value : in.batchDate;
        in.radarMode = field == "radarMode" ? value : in.radarMode;
        const ImportResult result = importSurvey(db, in, text, statistics(in));
        QCOMPARE(result.outcome, outcome);
        QVERIFY2(importMessage(result).contains(says), qPrintable(importMessage(result)));
        for (const char* table : {"Header", "Veh_Data", "Summary"}) {
            QVERIFY2(rows(db, table, in.batchNumber) == 0, table);
        }
        QCOMPARE(rows(db, "Veh_Data", earlier.batchNumber), 3);
        QCOMPARE(radarMode(db), dropRadar ? QString() : QStringLiteral("MPH"));
        // Nothing was left behind to make a second attempt a duplicate.
        if (!dropRadar) {
            // The retry uses the same batch number on the same connection, so the failed import
            // must also have left the connection usable. It is left out when the Radar row was
            // deleted, as the cause is then still there.
            QCOMPARE(importSurvey(db, panel(), download(kThreeVehicles)).outcome,
                     ImportOutcome::Added);
        }
    }

    void vehicleOffsetsTimesAndDates_data() {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QStringList>("stored");  // offset, stored time and date

        // The step from 100 to 250000 is 249900, too far to be believed, so the second vehicle is
        // stored with offset 100 and the time that goes with it.
        QTest::newRow("offset far ahead keeps the previous")
            << QByteArray("100,+,030,250000,+,031,") << "14:05"
            << QStringList{"100 14:06 2003-06-21", "100 14:06 2003-06-21"};
        QTest::newRow("offset going back keeps the previous")
            << QByteArray("100,+,030,50,+,031,") << "14:05"
            << QStringList{"100 14:06 2003-06-21", "100 14:06 2003-06-21"};
        // A step of exactly 100000 is still accepted. 100100 seconds are 27 hours and 48 whole
        // minutes, which takes 14:05 to 17:53 on the next day.
        QTest::newRow("largest step allowed")
            << QByteArray("100,+,030,100100,+,031,") << "14:05"
            << QStringList{"100 14:06 2003-06-21", "100100 17:53 2003-06-22"};
        QTest::newRow("no digits after the first keeps the previous")
            << QByteArray("100,+,030,abc,+,031,") << "14:05"
            << QStringList{"100 14:06 2003-06-21", "100 14:06 2003-06-21"};
        // The blank is dropped and the digits join to 120, two minutes after the start. Reading up
        // to the blank would give 1 and 14:05.
        QTest::newRow("blanks inside an offset")
            << QByteArray("1 20,+,030,") << "14:05" << QStringList{"120 14:07 2003-06-21"};
        // 900 seconds are 15 minutes, so 23:50 becomes 00:05 and the date has to move on with it.
        QTest::newRow("past midnight")
            << QByteArray("900,+,030,") << "23:50" << QStringList{"900 00:05 2003-06-22"};
        QTest::newRow("minutes carry into the hour")
            << QByteArray("3000,+,030,") << "10:30" << QStringList{"3000 11:20 2003-06-21"};
    }
    void vehicleOffsetsTimesAndDates() {
        QFETCH(QByteArray, records);
        QFETCH(QString, startTime);
        QFETCH(QStringList, stored);
        ImportInputs in = panel();
        in.startTime = startTime;
        QCOMPARE(importSurvey(path_, in, download(records)).outcome, ImportOutcome::Added);
        Database db = Database::open(path_);
        // Ordering by rowid returns the vehicles as they were inserted, which the comparison with
        // the expected list depends on.
        Statement v(db, QStringLiteral("SELECT Offset, Time, Date FROM Veh_Data ORDER BY rowid"));
        QStringList got;
        while (v.step()) {
            got << QStringLiteral("%1 %2 %3").arg(v.integer(0)).arg(v.text(1), v.text(2));
        }
        QCOMPARE(got, stored);
    }

    void shownFormsOfAVehicleAfterMidnight() {
        ImportInputs in = panel();
        in.startTime = QStringLiteral("23:50");
        QCOMPARE(importSurvey(path_, in, download("900,+,030,")).outcome, ImportOutcome::Added);
        Database db = Database::open(path_);
        Statement v(db, QStringLiteral("SELECT Time, Date FROM Veh_Data"));
        QVERIFY(v.step());
        // The stored 00:05 is the first hour of the day, which the 12-hour clock shows as 12 AM
        // and not as 0.
        QCOMPARE(clockTime(timeFromStored(v.text(0))), QStringLiteral("12:05 AM"));
        QCOMPARE(shortDate(dateFromStored(v.text(1))), QStringLiteral("06/22/03"));
    }

  private:
    // The folder lasts as long as the test object and is removed with it, while init() renews the
    // database inside.
    QTemporaryDir dir_;
    QString path_;
};

QTEST_GUILESS_MAIN(ImportTest)
#include "test_import.moc"
