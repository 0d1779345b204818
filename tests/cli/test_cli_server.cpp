// Several desks on the agency's database server at once: a private test
// server, imports from two processes at the same moment, the same batch
// number from two desks, a reader during an import, a connection broken off
// mid-import, each desk's own traffic-flow table, and surveys copied between
// a desk's file and the server.
#include "cli_run.h"
#include "download_generator.h"
#include "server/pg_engine.h"
#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "stats/survey_import.h"
#include "store/schema.h"
#include "survey/download_format.h"
#include "test_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>
#include <thread>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

using Run = vimbel::testing::CliRun;

// Returns without waiting, so that two commands can run side by side. The parent owns the process
// and deletes it.
QProcess* startCli(const QStringList& arguments, QObject* parent) {
    auto* process = new QProcess(parent);
    process->start(QStringLiteral(VIMBEL_CLI), arguments);
    return process;
}

// Waits for a process from startCli and collects its status and output; the process object remains
// its parent's.
Run finish(QProcess* process) {
    return vimbel::testing::finishCli(*process);
}

// Starts a command and waits for it, for the steps that must follow one another.
Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

qint64 count(const QString& where, const QString& sql, const QString& batch = {}) {
    // From a thread of its own: a connection of its own, outside any
    // transaction of the caller's.
    return std::async(std::launch::async,
                      [&] {
                          // Opened inside the thread and closed when it ends. The references the
                          // lambda holds stay valid because get() waits before count returns.
                          Database db = Database::open(where);
                          Statement q(db, sql);
                          // A query without a batch has no parameter to bind. The argument is
                          // bound as text whatever it stands for, and one test passes a server
                          // process number through it.
                          if (!batch.isEmpty()) {
                              q.bind(1, batch);
                          }
                          // -1 means that the query gave no row, which a caller can tell from a
                          // count of 0.
                          return q.step() ? q.integer(0) : qint64(-1);
                      })
        .get();
}

// A table name cannot be a bound parameter, so it is put into the text, and callers here pass only
// fixed names. The batch number is bound.
qint64 rowsOfBatch(const QString& where, const char* table, const QString& batch) {
    return count(
        where,
        QStringLiteral("SELECT count(*) FROM %1 WHERE Batch_Number = ?1").arg(QLatin1String(table)),
        batch);
}

// Every row of the survey tables, in stored order, as text.
QStringList everyRow(const QString& where) {
    Database db = Database::open(where);
    QStringList rows;
    for (const QString& table :
         {QStringLiteral("Header"), QStringLiteral("Veh_Data"), QStringLiteral("Summary"),
          QStringLiteral("Agency"), QStringLiteral("Officer")}) {
        QStringList fields;
        // The columns are named one by one from the database's own list, and quoted, so the same
        // code reads a desk's file and the server.
        for (const QString& f : db.fieldsOf(table)) {
            fields << quoteIdentifier(f);
        }
        Statement q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                            .arg(fields.join(u','), quoteIdentifier(table)));
        while (q.step()) {
            // The table's name leads each row, so a row that ended up in another table makes the
            // lists differ.
            QStringList row{table};
            for (int i = 0; i < q.columnCount(); ++i) {
                // A null gets a mark of its own; otherwise a copy that turned nulls into empty
                // text would pass as equal.
                row << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            }
            rows << row.join(u'|');
        }
    }
    return rows;
}

// The inputs for an import within this process. The date of 06/21/2003 agrees with the batch
// numbers the tests pass, such as 062103-A, and the speeds are text of three digits, as 035 for
// 35.
ImportInputs inputsFor(const QString& batch) {
    ImportInputs in;
    in.batchNumber = batch;
    in.locationCode = QStringLiteral("40217");
    in.location = QStringLiteral("Elm Street");
    in.batchDate = QStringLiteral("06/21/2003");
    in.startTime = QStringLiteral("14:05");
    in.postedSpeed = QStringLiteral("035");
    in.cutoff = QStringLiteral("040");
    in.alarm = QStringLiteral("045");
    in.radarMode = QStringLiteral("MPH");
    in.direction = QStringLiteral("North");
    in.zone = QStringLiteral("School");
    return in;
}

}  // namespace

// All tests share one server and one generated download, but each asks surveyDatabase() for its
// database. They store the same batch number 062103-A again and again, so they depend on getting
// one that does not hold it yet.
class ServerDesksTest : public QObject {
    Q_OBJECT

  private:
    // Made in initTestCase and released in cleanupTestCase; every test looks at it through
    // NEED_SERVER first.
    std::unique_ptr<TestServer> server_;
    QTemporaryDir dir_;
    QByteArray download_;  // filtered, as the import reads it
    QString svy_;          // the same as a raw file
    // What one import of the download must store; the expected counts are built from it.
    qint64 vehicles_ = 0;

    // Two calls differ only in the database and the trailer letter, and the letter ends the batch
    // number: A gives 062103-A, B gives 062103-B.
    QStringList importArguments(const QString& where, const QString& trailer) const {
        return {QStringLiteral("import"),      svy_,
                QStringLiteral("--db"),        where,
                QStringLiteral("--location"),  QStringLiteral("Elm"),
                QStringLiteral("--direction"), QStringLiteral("North"),
                QStringLiteral("--zone"),      QStringLiteral("School"),
                QStringLiteral("--trailer"),   trailer};
    }

// A macro and not a function, because QSKIP returns from the function it stands in; within a
// helper it would leave the helper and the test would go on. The do-while makes it a single
// statement that takes a semicolon.
#define NEED_SERVER()                             \
    do {                                          \
        if (!server_->available()) {              \
            QSKIP(qPrintable(server_->whyNot())); \
        }                                         \
    } while (false)

  private slots:
    void initTestCase() {
        server_ = std::make_unique<TestServer>();
        bench::GeneratorSettings settings;
        settings.vehicles = 40000;
        settings.days = 2;
        const bench::GeneratedDownload made = bench::generateDownload(settings);
        svy_ = dir_.filePath(QStringLiteral("survey.svy"));
        QFile file(svy_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The raw text goes to the file for the command-line imports, which filter it themselves.
        // Closing the file here makes sure that all of it is there before a process reads it.
        file.write(made.text);
        file.close();
        download_ = made.text;
        // Changes download_ in place, which is a copy, so the text already written to the file is
        // unaffected.
        endMarkFilter(download_);
        // Taken from the generator's own count of readable records and not from the 40000 asked
        // for.
        vehicles_ = made.readableRecords;
    }
    void cleanupTestCase() {
        server_.reset();
    }

    void twoDesksImportAtOnce() {
        NEED_SERVER();
        const QString where = server_->surveyDatabase();
        // Both processes are started before either is waited for; waiting for the first one here
        // would make the imports follow each other.
        QProcess* a = startCli(importArguments(where, QStringLiteral("A")), this);
        QProcess* b = startCli(importArguments(where, QStringLiteral("B")), this);
        const Run ra = finish(a);
        const Run rb = finish(b);
        QVERIFY2(ra.status == 0, qPrintable(ra.err));
        QVERIFY2(rb.status == 0, qPrintable(rb.err));
        const QString added = QStringLiteral("%1 records added\n").arg(vehicles_);
        QCOMPARE(ra.out, added);
        QCOMPARE(rb.out, added);
        // Counting each batch by itself shows that the two imports did not mix or lose rows, which
        // a total over both would not.
        QCOMPARE(rowsOfBatch(where, "Veh_Data", QStringLiteral("062103-A")), vehicles_);
        QCOMPARE(rowsOfBatch(where, "Veh_Data", QStringLiteral("062103-B")), vehicles_);
        QCOMPARE(rowsOfBatch(where, "Summary", QStringLiteral("062103-B")), 1);
    }

    void theSameBatchFromTwoDesks() {
        NEED_SERVER();
        const QString where = server_->surveyDatabase();
        QProcess* a = startCli(importArguments(where, QStringLiteral("A")), this);
        QProcess* b = startCli(importArguments(where, QStringLiteral("A")), this);
        // Either process may win, so the results are counted and not tied to one of them. A run
        // that fails for another reason counts as neither, and the comparisons below catch it.
        const std::vector<Run> runs = {finish(a), finish(b)};
        int added = 0;
        int refused = 0;
        for (const Run& run : runs) {
            added += run.status == 0 && run.outText().contains(QStringLiteral("records added"));
            refused += run.status == 1 &&
                       run.err.contains(QStringLiteral("Duplicate Batch Number found. Select a "
                                                       "higher letter for the Batch Number and "
                                                       "try again."));
        }
        QCOMPARE(added, 1);
        QCOMPARE(refused, 1);
        QCOMPARE(rowsOfBatch(where, "Header", QStringLiteral("062103-A")), 1);
        // The refused desk leaves no vehicles behind: the count is that of one import, not two.
        QCOMPARE(rowsOfBatch(where, "Veh_Data", QStringLiteral("062103-A")), vehicles_);
    }

    // The second desk gets past the check while the first has not committed
    // yet: the server's unique index refuses it, and it hears the duplicate.
    void aDuplicateCaughtByTheIndexIsTheDuplicateRefusal() {
        NEED_SERVER();
        const QString where = server_->surveyDatabase();
        const ImportInputs in = inputsFor(QStringLiteral("062103-A"));
        // Declared outside the callback on purpose. The destructor of a future from std::async
        // waits for its thread; inside the callback that would wait for the second desk, which
        // itself waits for the first to commit, and neither would go on. Standing before the first
        // desk's handle, it is also destroyed after it.
        std::future<ImportResult> second;
        Database first = Database::open(where);
        const ImportResult result =
            importSurvey(first, in, download_, [&](Database&, const VehicleTally&) {
                second = std::async(std::launch::async,
                                    [&] { return importWithStatistics(where, in, download_); });
                // Until the second desk waits on the index for this one.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                // Asks every 20 ms, over a connection of its own, whether some session waits for a
                // lock. After 30 seconds it gives up and lets the first import go on, so a wait
                // that never comes cannot hang the test.
                while (count(where, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                   "wait_event_type = 'Lock'")) == 0 &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        QCOMPARE(result.outcome, ImportOutcome::Added);
        // Only after the first import has returned: its commit is what releases the second desk
        // from its wait.
        const ImportResult late = second.get();
        QCOMPARE(late.outcome, ImportOutcome::DuplicateBatch);
        QCOMPARE(rowsOfBatch(where, "Header", in.batchNumber), 1);
    }

    void aReaderNeverSeesHalfASurvey() {
        NEED_SERVER();
        const QString where = server_->surveyDatabase();
        const ImportInputs in = inputsFor(QStringLiteral("062103-A"));
        // Both start at -1, so that a callback that never ran cannot pass for a reader that saw 0
        // rows.
        qint64 seenVehicles = -1;
        qint64 seenHeaders = -1;
        Database db = Database::open(where);
        const ImportResult result =
            importSurvey(db, in, download_, [&](Database&, const VehicleTally&) {
                // The callback runs when the vehicles are written but not committed. These counts
                // come from other connections, which must see nothing of the survey yet.
                seenVehicles = rowsOfBatch(where, "Veh_Data", in.batchNumber);
                seenHeaders = rowsOfBatch(where, "Header", in.batchNumber);
            });
        QCOMPARE(result.outcome, ImportOutcome::Added);
        QCOMPARE(seenVehicles, 0);
        QCOMPARE(seenHeaders, 0);
        // The same question after the commit finds the whole survey.
        QCOMPARE(rowsOfBatch(where, "Veh_Data", in.batchNumber), vehicles_);
    }

    // The server ends the desk's connection (pg_terminate_backend from
    // another connection) after the vehicles went over and before the commit.
    void aConnectionLostMidImportStoresNothing() {
        NEED_SERVER();
        const QString where = server_->surveyDatabase();
        const ImportInputs in = inputsFor(QStringLiteral("062103-A"));
        Database db = Database::open(where);
        // Asked before the import, while the connection is still there: this is the server process
        // that the callback ends.
        const int backend = serverProcessOf(db.engine());
        QVERIFY(backend > 0);
        const ImportResult result =
            importSurvey(db, in, download_, [&](Database&, const VehicleTally&) {
                // One query both ends the process and reports on it. pg_terminate_backend waits up
                // to 10000 ms and is true once the process is gone, so a count of 1 means that the
                // connection is dead before the import goes on to its commit.
                QCOMPARE(count(where,
                               QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                              "pid = ?1 AND pg_terminate_backend(pid, 10000)"),
                               QString::number(backend)),
                         1);
            });
        QCOMPARE(result.outcome, ImportOutcome::DatabaseFailed);
        QCOMPARE(result.fault, StoreFault::ConnectionLost);
        QVERIFY2(importMessage(result).contains(QStringLiteral("lost its connection")),
                 qPrintable(importMessage(result)));
        QVERIFY2(result.reason.contains(QStringLiteral("connection to the database server")),
                 qPrintable(result.reason));
        // The counts use new connections, so they show what the server kept and not what the
        // broken handle believes.
        for (const char* table : {"Header", "Veh_Data", "Summary"}) {
            QCOMPARE(rowsOfBatch(where, table, in.batchNumber), 0);
        }
        // The next import on the same handle connects again.
        QCOMPARE(importWithStatistics(db, in, download_).outcome, ImportOutcome::Added);
    }

    // Each desk builds its traffic-flow tables in a Breakdown of its own.
    void eachDeskHasItsOwnFlowTable() {
        NEED_SERVER();
        const QString where = server_->surveyDatabase();
        const ImportInputs in = inputsFor(QStringLiteral("062103-A"));
        QCOMPARE(importWithStatistics(where, in, download_).outcome, ImportOutcome::Added);
        Database db = Database::open(where);
        const std::vector<BreakdownRow> built =
            buildQuarterHourTable(db, flowSpanOf(*readShownSurvey(db, in.batchNumber)));
        // A day has 96 quarter hours, so more than 100 rows means that the table reaches into the
        // second day of the download.
        QVERIFY(built.size() > 100);
        // count() asks from another thread and so over another connection, which makes it stand
        // for a second desk: it finds the table there but empty.
        QCOMPARE(count(where, QStringLiteral("SELECT count(*) FROM Breakdown")), 0);
        // The same desk reads what it built, through another handle too.
        QCOMPARE(readBreakdown(Database::open(where)).size(), built.size());
    }

    void copiesBetweenAFileAndTheServer() {
        NEED_SERVER();
        const QString file = dir_.filePath(QStringLiteral("desk.mdb"));
        QFile::remove(file);
        createEmptyDatabase(file);
        for (const char* batch : {"062103-A", "062103-B"}) {
            QCOMPARE(importWithStatistics(file, inputsFor(QLatin1String(batch)), download_).outcome,
                     ImportOutcome::Added);
        }
        {
            // The block closes the handle before the copy command opens the file.
            Database db = Database::open(file);
            Statement q(db, QStringLiteral("INSERT INTO Agency (Admin_Agency) VALUES (?1)"));
            // A tab, a backslash and an apostrophe all need care when rows travel as text or in
            // quoted SQL. Comparing the rows later shows whether they arrived unchanged.
            q.bind(1, QStringLiteral("Elm County Sheriff's Office\tnorth\\yard")).run();
            Statement o(db, QStringLiteral("INSERT INTO Officer (Admin_Officer) VALUES (?1)"));
            o.bind(1, QStringLiteral("Sgt. O'Brien")).run();
        }
        const QString where = server_->surveyDatabase();
        Run run = cli({QStringLiteral("copy"), QStringLiteral("--from"), file,
                       QStringLiteral("--to"), where});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.outText(),
                 QStringLiteral("2 survey(s) copied, %1 vehicle(s)\n").arg(2 * vehicles_));

        const QString back = dir_.filePath(QStringLiteral("back.mdb"));
        QFile::remove(back);
        // Unlike the first file, this one is not created beforehand; the copy has to make the
        // database itself.
        run = cli({QStringLiteral("copy"), QStringLiteral("--from"), where, QStringLiteral("--to"),
                   back});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QStringList rows = everyRow(file);
        // Two surveys give twice the vehicles, two Header and two Summary rows, and there is one
        // Agency and one Officer. The count makes sure that the comparisons that follow are not
        // between empty lists.
        QCOMPARE(rows.size(), 2 * vehicles_ + 2 + 2 + 1 + 1);
        // The lists are compared in stored order, so the copy must keep the sequence of the rows
        // as well as their values, on the way out and on the way back.
        QCOMPARE(everyRow(where), rows);
        QCOMPARE(everyRow(back), rows);

        // Again: the batches the server holds are skipped and named.
        run = cli({QStringLiteral("copy"), QStringLiteral("--from"), file, QStringLiteral("--to"),
                   where});
        // Copying again is no error: a batch already present is skipped and named, and the status
        // stays 0. The rows are then compared once more to show that none was doubled.
        QCOMPARE(run.status, 0);
        QVERIFY2(run.outText().startsWith(QStringLiteral("0 survey(s) copied, 0 vehicle(s)\n"
                                                         "062103-A skipped: already in ")),
                 qPrintable(run.outText()));
        QVERIFY(run.outText().contains(QStringLiteral("062103-B skipped")));
        QCOMPARE(everyRow(where), rows);
    }

    void initMakesTheTablesOnAnEmptyServerDatabase() {
        NEED_SERVER();
        const QString where = server_->emptyDatabase();
        Run run = cli({QStringLiteral("init"), QStringLiteral("--db"), where});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // A database just made must already serve the other commands, even with no survey in it.
        QCOMPARE(cli({QStringLiteral("list"), QStringLiteral("--db"), where}).status, 0);
        Database db = Database::open(where);
        for (const QString& table : surveyTables()) {
            QVERIFY2(db.tableExists(table), qPrintable(table));
        }
        // The tables are not all empty after "init": Radar has a row, with MPH as its mode.
        Statement radar(db, QStringLiteral("SELECT Radar_Mode FROM Radar"));
        QVERIFY(radar.step());
        QCOMPARE(radar.text(0), QStringLiteral("MPH"));
        // A second "init" must refuse and not make the tables over again, which could cost the
        // surveys stored in them.
        run = cli({QStringLiteral("init"), QStringLiteral("--db"), where});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("already holds survey tables")),
                 qPrintable(run.err));
    }

    void aPasswordInTheAddressIsRefused() {
        NEED_SERVER();
        QString where = server_->surveyDatabase();
        where.replace(QStringLiteral("user=vimbel"),
                      QStringLiteral("user=vimbel&password=s3cret-word"));
        // Two forms of address: the first has the password among the parameters after the question
        // mark, the second has it there and also before the @ sign. Both places must be masked.
        for (const QString& address :
             {where, QString(where).replace(QStringLiteral("postgresql:///"),
                                            QStringLiteral("postgresql://vimbel:s3cret-word@/"))}) {
            const Run run = cli({QStringLiteral("list"), QStringLiteral("--db"), address});
            // Refused before the server is asked, the address shown masked.
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(QStringLiteral("*****")), qPrintable(run.err));
            QVERIFY2(run.err.contains(QStringLiteral("password file (~/.pgpass)")),
                     qPrintable(run.err));
            // Searches for the beginning of the password only, so a message that shows part of it
            // fails as well.
            QVERIFY2(!run.err.contains(QStringLiteral("s3cret")), qPrintable(run.err));
        }
    }

    void aServerThatCannotBeReachedIsNamed() {
        NEED_SERVER();
        // The server itself runs; it is the database name that it does not know. The status is 2,
        // for a database that cannot be opened, where an address refused for its password gives 1.
        const QString where = server_->address(QStringLiteral("no_such_survey_database"));
        const Run run = cli({QStringLiteral("list"), QStringLiteral("--db"), where});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("could not be opened")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("no_such_survey_database")), qPrintable(run.err));
    }
};

QTEST_MAIN(ServerDesksTest)
#include "test_cli_server.moc"
