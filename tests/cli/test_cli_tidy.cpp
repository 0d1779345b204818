// The tidy tables of the batch program read back by another program's
// readers (Python's csv and json, tests/cli/read_tidy.py): rectangular,
// typed, the JSON the same rows as the CSV, and the totals the stored
// survey's, on the file and on the server. Surveys across midnight, dated
// outside 2000 to 2099, under an odd batch number, and without vehicles.
#include "../ui/app_folder.h"
#include "cli_run.h"
#include "stats/breakdown.h"
#include "stats/tidy_tables.h"
#include "test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

using namespace vimbel;

namespace {

// The number the fixture's survey gets on import. The edits below find their rows by it, so it
// stays the key until the last of them gives the survey its row's batch number.
const QString kBatch = QStringLiteral("062103-A");

using Run = vimbel::testing::CliRun;

Run cli(const QStringList& arguments, const QString& outputFile = {}) {
    return vimbel::testing::runCli(arguments, outputFile);
}

// What the reader made of the files, or nothing when it refused them (the
// reason is logged).
std::optional<QJsonObject> readBack(const QStringList& arguments) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess reader;
    // waitForFinished is false when the reader could not start or ran over 60 seconds, and a
    // refusal comes back as a nonzero exit code; each of these ends as nullopt, with the reader's
    // stderr in the test log.
    reader.start(python, QStringList{QStringLiteral(VIMBEL_READ_TIDY)} + arguments);
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("%s", reader.readAllStandardError().constData());
        return std::nullopt;
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Parameters are bound from 1 while result columns are read from 0. The -1 for a query without a
// row cannot be mistaken for a count, since count(*) is never negative.
qint64 countOf(const Database& db, const QString& sql, const QString& batch) {
    Statement q(db, sql);
    q.bind(1, batch);
    return q.step() ? q.integer(0) : -1;
}

}  // namespace

// One data-driven test, run for a database file and for a server. Each row imports the fixture,
// bends the stored rows to its case with SQL, has the program write its tables, and compares what
// the Python reader found in them with the database.
class CliTidyTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A skip in initTestCase skips the whole class, so server_ stays null; the reset in
        // cleanupTestCase is harmless then.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
            QSKIP("no python3 here");
        }
        server_ = std::make_unique<testing::TestServer>();
    }
    void cleanupTestCase() { server_.reset(); }

    // Five cases for each of the two engines, ten rows in all. The row's name starts with the
    // engine, so a failure tells which of the two it came from.
    void tablesReadBackWhole_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("year");   // the survey moved to this year; empty: as stored
        QTest::addColumn<QString>("batch");  // the survey stored under this number
        QTest::addColumn<bool>("vehicles");  // false: its vehicles and Summary taken out
        QTest::addColumn<QString>("firstSeen");
        // A quote, a comma, a line feed and letters outside ASCII in one value: the first three
        // force CSV quoting, and the last show whether the text is still UTF-8 when read back.
        const QString odd = QString::fromUtf8("Elm \"St\", 5\nÜber–Straße");
        for (const char* engine : {"file", "server"}) {
            // Streams the engine as the first column and hands back the row, so the four values
            // after each call must follow the order of the remaining addColumn lines.
            const auto row = [engine](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", engine, name) << QString::fromLatin1(engine);
            };
            row("across midnight") << "" << kBatch << true << "2003-06-21T14:06:15";
            // Moving the year leaves month, day and clock alone, so only the first four characters
            // of the expected time change.
            row("1999") << "1999" << kBatch << true << "1999-06-21T14:06:15";
            row("2150") << "2150" << kBatch << true << "2150-06-21T14:06:15";
            row("odd batch number") << "" << odd << true << "2003-06-21T14:06:15";
            // firstSeen is left empty because it is compared only when the row keeps its vehicles.
            row("no vehicles") << "" << kBatch << false << "";
        }
    }
    void tablesReadBackWhole() {
        QFETCH(QString, engine);
        QFETCH(QString, year);
        QFETCH(QString, batch);
        QFETCH(bool, vehicles);
        QFETCH(QString, firstSeen);
        testing::AppFolder folder;
        QString database = folder.databasePath();
        if (engine == QLatin1String("server")) {
            // Skips this data row only; the rows on the file run whether or not a server can be
            // had.
            if (!server_->available()) {
                QSKIP(qPrintable(server_->whyNot()));
            }
            database = server_->surveyDatabase();
        }
        // The location is given a quote, a comma, a line feed and a non-ASCII letter too, so these
        // characters are in the stored survey in every case, not just under the odd batch number.
        const Run imported =
            cli({"import", QStringLiteral(VIMBEL_FIXTURES "/survey_two_days.svy"), "--db",
                 database, "--location", QString::fromUtf8("Straße \"Nord\", 5\nEnde"),
                 "--direction", "North", "--zone", "School"});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        {
            // This connection lives only in the inner block: the edits are done and the database
            // closed before the program is run on it.
            Database db = Database::open(database);
            // Binds ?1 to the value and ?2 to the imported batch number for every statement, so
            // each SQL text passed here has to use both parameters.
            const auto edit = [&db](const char* sql, const QString& value) {
                Statement q(db, QString::fromLatin1(sql));
                q.bind(1, value).bind(2, kBatch);
                q.run();
            };
            if (!year.isEmpty()) {
                // The first six characters, month and day with their slashes, are kept and the
                // four-digit year is put behind them: "06/21/" and 1999 make "06/21/1999".
                edit("UPDATE Header SET Date = substr(Date, 1, 6) || ?1 WHERE Batch_Number = ?2",
                     year);
                // Summary gets only the last two digits, 99 for 1999 and 50 for 2150, so the
                // century cannot be read from its dates.
                edit("UPDATE Summary SET Start_Date = substr(Start_Date, 1, 6) || ?1, "
                     "Stop_Date = substr(Stop_Date, 1, 6) || ?1 WHERE Batch_Number = ?2",
                     year.right(2));
                // Here the year stands first: substr counts from 1, so everything from the fifth
                // character on is kept behind the new year.
                edit("UPDATE Veh_Data SET Date = ?1 || substr(Date, 5) WHERE Batch_Number = ?2",
                     year);
            }
            if (!vehicles) {
                // The second half of the condition is what takes the survey's own rows out; the
                // first gives ?1, which edit binds each time, a place in the statement.
                edit("DELETE FROM Veh_Data WHERE Batch_Number <> ?1 OR Batch_Number = ?2", {});
                edit("DELETE FROM Summary WHERE Batch_Number <> ?1 OR Batch_Number = ?2", {});
            }
            // Renaming comes last, since the edits above look the survey up under its old number.
            // A table name cannot be a bound parameter, so it goes into the text through %1 while
            // ?1 and ?2 stay for the binding.
            for (const char* table : {"Header", "Summary", "Veh_Data"}) {
                edit(qPrintable(QStringLiteral("UPDATE %1 SET Batch_Number = ?1 WHERE "
                                               "Batch_Number = ?2")
                                    .arg(QLatin1String(table))),
                     batch);
            }
        }
        const Database db = Database::open(database);
        const qint64 stored =
            countOf(db, QStringLiteral("SELECT count(*) FROM Veh_Data WHERE Batch_Number = ?1"),
                    batch);
        // Makes sure the edits left what the row asks for. The tables' totals are then held
        // against this count.
        QCOMPARE(stored > 0, vehicles);
        // Puts the batch number right behind the command word and the database at the end:
        // {"flow", "--bins", "15", "--csv"} becomes flow, batch, --bins 15 --csv --db database. An
        // empty path means that the program ended with a status other than 0.
        const auto write = [&](const QString& name, const QStringList& arguments) {
            const QString path = folder.filePath(name);
            const Run run = cli(QStringList{arguments.first(), batch} + arguments.mid(1) +
                                    QStringList{"--db", database},
                                path);
            return run.status == 0 ? path : QString();
        };

        // The vehicles: one row each, the first seen at the start plus its offset.
        const QString vehiclesCsv = write("vehicles.csv", {"vehicles", "--csv", "--bom"});
        const QString vehiclesJson = write("vehicles.jsonl", {"vehicles", "--json"});
        QVERIFY(!vehiclesCsv.isEmpty() && !vehiclesJson.isEmpty());
        const std::optional<QJsonObject> read =
            readBack({vehiclesCsv, vehiclesJson, "--lines", "--bom"});
        QVERIFY(read);
        QCOMPARE(read->value("header").toArray(),
                 QJsonArray::fromStringList(tidyVehicleHeader()));
        QCOMPARE(read->value("rows").toInteger(), stored);
        // Without vehicles there is no first row to look at. Index 1 is that row's second field,
        // the moment the vehicle was seen.
        if (vehicles) {
            QCOMPARE(read->value("batches").toArray(), QJsonArray{batch});
            QCOMPARE(read->value("first").toArray().at(1).toString(), firstSeen);
        }

        // The flow bins: the grid's bins and counts, the directions adding up.
        const std::optional<TidySurvey> survey = readTidySurvey(db, batch);
        QVERIFY(survey);
        for (const char* bins : {"15", "60"}) {
            const QString csv = write(QStringLiteral("flow%1.csv").arg(bins),
                                      {"flow", "--bins", bins, "--csv"});
            const QString json = write(QStringLiteral("flow%1.json").arg(bins),
                                       {"flow", "--bins", bins, "--json"});
            QVERIFY(!csv.isEmpty() && !json.isEmpty());
            const std::optional<QJsonObject> flow = readBack({csv, json});
            QVERIFY(flow);
            const QJsonObject sums = flow->value("sums").toObject();
            QCOMPARE(sums.value("total").toInteger(), stored);
            // Vehicles of unknown direction have a column of their own; without it in the sum,
            // approaching and receding could fall short of the stored count.
            QCOMPARE(sums.value("approaching").toInteger() + sums.value("receding").toInteger() +
                         sums.value("unknown").toInteger(),
                     stored);
            // A survey without vehicles gives a table with no rows, not bins filled with zeros,
            // and there is no grid to compare it with.
            if (!vehicles) {
                QCOMPARE(flow->value("rows").toInteger(), 0);
                continue;
            }
            Database grid = Database::open(database);
            const std::vector<BreakdownRow> printed =
                QLatin1String(bins) == QLatin1String("15")
                    ? buildQuarterHourTable(grid, survey->span)
                    : buildHourTable(grid, survey->span);
            // Grid rows whose count is blank or "----" hold no bin and are passed over: cells 3,
            // blank, ----, 7 give [3, 7]. The arrays are compared element by element, so a vehicle
            // in the wrong bin shows even where the sum is right.
            QJsonArray counts;
            for (const BreakdownRow& row : printed) {
                if (!row.cCount.isEmpty() && row.cCount != QLatin1String("----")) {
                    counts.append(row.cCount.toLongLong());
                }
            }
            QCOMPARE(flow->value("totals").toArray(), counts);
        }

        // The study's tables, each on its own; a survey without vehicles has no study.
        for (const char* table : {"figures", "bins", "hours", "dates", "directions"}) {
            const QString csv = write(QStringLiteral("%1.csv").arg(QLatin1String(table)),
                                      {"stats", "--csv", "--table", table});
            // Unlike vehicles and flow, which succeed with an empty table, stats has to end with a
            // nonzero status here, which write turns into an empty path.
            QCOMPARE(csv.isEmpty(), !vehicles);
            if (!vehicles) {
                continue;
            }
            const std::optional<QJsonObject> study = readBack({csv});
            QVERIFY2(study, table);
            QVERIFY(study->value("rows").toInteger() > 0);
            const QJsonObject sums = study->value("sums").toObject();
            // A vehicle falls into one hour and one date, so these two tables must add up to the
            // stored count; the others are only asked to have rows.
            if (QLatin1String(table) == QLatin1String("hours") ||
                QLatin1String(table) == QLatin1String("dates")) {
                QCOMPARE(sums.value("vehicles").toInteger(), stored);
            }
        }
    }

  private:
    // Made once in initTestCase and shared by the data rows; null when the class was skipped.
    std::unique_ptr<testing::TestServer> server_;
};

QTEST_GUILESS_MAIN(CliTidyTest)
#include "test_cli_tidy.moc"
