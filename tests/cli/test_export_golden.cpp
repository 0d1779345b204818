// The exported tables byte for byte: a two-day survey (midnight and noon
// crossed, unreadable records skipped) with hand-written odd vehicle rows
// after it (other centuries, a leap day, texts that are no date or time,
// empty and missing values, fields that need quoting, numbers at their
// limits), written as vehicle CSV and text, 15-minute and hour flow CSV and
// the survey's Header and Summary, each compared with the file the export
// wrote when it built the whole table in memory. A faster writer must not
// change a byte of what a spreadsheet or a script receives.
#include "../ui/app_folder.h"
#include "cli_run.h"
#include "file_bytes.h"
#include "stats/csv.h"
#include "stats/stored_survey.h"
#include "store/database.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace vimbel;

namespace {

const QString kBatch = QStringLiteral("062103-B");

QByteArray golden(const QString& name) {
    return testing::bytesOf(QStringLiteral(VIMBEL_FIXTURES "/golden/") + name);
}

using Run = vimbel::testing::CliRun;

Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

// Rows no import writes but a database edited by hand, or by an older
// program, may hold; each after the survey's own, in the same batch.
void addOddVehicles(const QString& path) {
    struct Odd {
        QVariant offset;
        QVariant direction;
        QVariant speed;
        QVariant time;
        QVariant date;
    };
    const QVariant null;
    const std::vector<Odd> rows = {
        {172800, "+", 25, "00:00", "2003-06-23"},
        {1, "-", 0, "12:00", "1999-12-31"},
        {2, "?", 199, "23:59", "2100-01-01"},
        {3, "+", 30, "12:59", "2000-02-29"},
        {4, "+", 30, "00:59", "0001-01-01"},
        {5, "+", 30, "11:30", "9999-12-31"},
        {6, "+", 30, "24:00", "2003-02-29"},
        {7, "+", 30, "7:05", "2003-6-1"},
        {8, "+", 30, "14:05:30", " 2003-06-21"},
        {9, "+", 30, "14:60", "2003-13-01"},
        {10, "+", 30, "", ""},
        {null, null, null, null, null},
        {"12a", "A,\"B\"", 35.5, "ab:cd", "2003-06-21T"},
        {QVariant(qint64(9223372036854775807LL)),
         QString::fromUtf8("Nord\xe2\x80\x93S\xc3\xbc"
                           "d"),
         QVariant(qint64(-9223372036854775807LL - 1)), "09:05", "-0001-01-01"},
        {-5, "line\nbreak", -1, "10:5", "20030621"},
        {11, "cr\rhere", 40, "1405", "2003/06/21"},
        {12, "+", 1e20, "13:00", "2003-06-22"},
    };
    Database db = Database::open(path);
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    for (const Odd& row : rows) {
        insert.bind(1, kBatch)
            .bind(2, row.offset)
            .bind(3, row.direction)
            .bind(4, row.speed)
            .bind(5, row.time)
            .bind(6, row.date);
        insert.run();
    }
}

}  // namespace

class ExportGoldenTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Another survey in the same database, whose rows stay out.
        for (const char* file : {"survey_example.svy", "survey_two_days.svy"}) {
            const Run run =
                cli({"import", QStringLiteral(VIMBEL_FIXTURES "/") + file, "--db",
                     folder_.databasePath(), "--location", "Elm Street, north", "--direction",
                     "North", "--zone", "School", "--trailer", "B", "--limit", "035"});
            QVERIFY2(run.status == 0, qPrintable(run.err));
        }
        addOddVehicles(folder_.databasePath());
    }

    void batchProgramWritesTheSameBytes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("vehicles --csv")
            << QStringList{"vehicles", kBatch, "--csv"} << "062103-B-vehicles-tidy.csv";
        QTest::newRow("vehicles") << QStringList{"vehicles", kBatch} << "062103-B-vehicles.txt";
        QTest::newRow("flow --bins 15 --csv --grid")
            << QStringList{"flow", kBatch, "--bins", "15", "--csv", "--grid"}
            << "062103-B-flow15.csv";
        QTest::newRow("flow --bins 60 --csv --grid")
            << QStringList{"flow", kBatch, "--bins", "60", "--csv", "--grid"}
            << "062103-B-flow60.csv";
        QTest::newRow("flow --bins 60")
            << QStringList{"flow", kBatch, "--bins", "60"} << "062103-B-flow60.txt";
        QTest::newRow("show (Header and Summary)")
            << QStringList{"show", kBatch} << "062103-B-show.txt";
    }
    void batchProgramWritesTheSameBytes() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        const Run run = cli(arguments + QStringList{"--db", folder_.databasePath()});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QByteArray expected = golden(file);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(run.out, expected);
    }

    // The windows' "Export Survey (CSV)..." writes what the batch program does.
    void windowsExportWritesTheSameBytes() {
        const QString path = folder_.filePath(QStringLiteral("exported.csv"));
        const Database db = Database::open(folder_.databasePath());
        QCOMPARE(writeCsvFile(path, vehicleRows(db, kBatch)), QString());
        QCOMPARE(testing::bytesOf(path), golden(QStringLiteral("062103-B-vehicles.csv")));
    }

  private:
    testing::AppFolder folder_;
};

QTEST_GUILESS_MAIN(ExportGoldenTest)
#include "test_export_golden.moc"
