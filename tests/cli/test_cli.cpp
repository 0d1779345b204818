// The batch program as an operator runs it: a real process on a copy of the
// empty database, its surveys compared with what the import tab stores for
// the same download, its refusals, its tables read back and its PDF reports.
// The main cases run on both engines: the file, and a database on a private
// test server.
#include "../ui/app_folder.h"
#include "cli/commands.h"
#include "cli_run.h"
#include "database_faults.h"
#include "graphs/speed_graph.h"
#include "graphs/volume_graph.h"
#include "pages/page_builder.h"
#include "pdf_text.h"
#include "reports/report_frame.h"
#include "small_disk.h"
#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "survey/download_format.h"
#include "test_server.h"
#include "ui/application.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace vimbel;

namespace {

// The number survey_example.svy is stored under when no --trailer is given. Its digits agree with
// the first vehicle's date, 03/14/03, and --trailer B gives 031403-B instead.
const QString kBatch = QStringLiteral("031403-A");
// The values of the "engine" column in the tables below.
const QStringList kEngines = {QStringLiteral("file"), QStringLiteral("server")};
// The apostrophe is part of the check: the name has to pass through the database and the report
// and still be found unchanged in the PDF's text.
const QString kAgency = QStringLiteral("Elm County Sheriff's Office");

// VIMBEL_FIXTURES has to be defined by the build as a quoted string, since it is joined to the "/"
// literal beside it at compile time.
QString fixture(const char* name) {
    return QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name);
}

using Run = vimbel::testing::CliRun;

// With an outputFile the program's standard output goes to that file; without one it is compared
// through Run::out.
Run cli(const QStringList& arguments, const QString& outputFile = {}) {
    return vimbel::testing::runCli(arguments, outputFile);
}

// Comma-separated rows as a spreadsheet reads them: quoted fields, doubled
// quotes, rows ended by CR LF. Nothing when a row ends otherwise.
std::optional<std::vector<QStringList>> readCsv(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote has to be tested before a single one, or the first of the pair would
            // end the field. The field "a""b" is read as a"b, the extra step of i passing over the
            // second quote.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // Commas and line ends inside quotes land here and stay part of the field.
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // Taking the field out with exchange leaves it empty for the next one, so two commas
            // in a row give an empty field.
            row << std::exchange(field, QString());
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << std::exchange(field, QString());
            rows.push_back(std::exchange(row, QStringList()));
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            return std::nullopt;
        } else {
            field += c;
        }
    }
    // Something left over means the last row had no CR LF, which is refused like a bare CR or LF.
    // Empty input leaves nothing over and gives an empty list of rows, not nullopt.
    if (!field.isEmpty() || !row.isEmpty()) {
        return std::nullopt;
    }
    return rows;
}

using testing::pdfText;

qint64 rowsOf(const QString& path, const char* table) {
    Database db = Database::open(path);
    // A table name cannot be a bound parameter, so it is put into the SQL itself; the callers pass
    // fixed names.
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)));
    // count(*) without grouping gives one row even for an empty table, so there is always a row to
    // read.
    q.step();
    return q.integer(0);
}

// Gives one string per row with its columns joined by "|", such as "031403-A|040|KPH"; a query of
// a single column gives its bare values. No rows give an empty list.
QStringList column(const QString& path, const QString& sql) {
    Database db = Database::open(path);
    Statement q(db, sql);
    QStringList values;
    while (q.step()) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i) {
            row << q.value(i).toString();
        }
        values << row.join(u'|');
    }
    return values;
}

// A report procedure as the real ones begin: the frame's title block with the
// agency line, the chart where the report has one. It notes what it was handed.
struct StandIn {
    // A new QSize is -1 by -1, while a null chart stores 0 by 0. Comparing with 0 by 0 therefore
    // also shows that the procedure ran as far as asking for its chart.
    QSize chartSize;
    QString grandTotal;

    ReportProcedure procedure(ReportKind kind) {
        // The procedure holds this object by pointer, so the StandIn must outlive each registry
        // that may still call it.
        return [this, kind](ReportContext& context) {
            ReportFrame frame(context);
            if (!frame.begin()) {
                return;
            }
            frame.writeTitleBlock({context.survey.agency, reportTitle(kind)});
            const QImage chart =
                context.charts.chartPicture(kind, context.survey, context.databasePath);
            chartSize = chart.size();
            if (!chart.isNull()) {
                context.vp.setPictureBox(1008, 2880, 11232, 9000);
                context.vp.placePicture(chart);
            }
            const std::vector<BreakdownRow> rows =
                readBreakdown(Database::open(context.databasePath));
            // The last row of the breakdown carries the grand total in its hour column. An empty
            // breakdown leaves the total empty, which is what the kinds without a flow table
            // expect.
            grandTotal = rows.empty() ? QString() : rows.back().cHourTotal;
            frame.finish(ReportFrame::RunningLine::Survey);
        };
    }
};

// A row of a table over both engines: the engine first, then the row's own
// values.
QTestData& engineRow(const QString& engine, const char* name) {
    return QTest::addRow("%s: %s", qPrintable(engine), name) << engine;
}

// For cases that need no value beyond the engine; each row is named after its engine.
void engineRows() {
    QTest::addColumn<QString>("engine");
    for (const QString& engine : kEngines) {
        QTest::newRow(qPrintable(engine)) << engine;
    }
}

}  // namespace

// The case's database on its engine: the file in the test's folder, or a new
// database with the survey tables on the test server.
#define USE_ENGINE() VIMBEL_USE_ENGINE(server_, database_)

class CliTest : public QObject {
    Q_OBJECT

  private slots:
    // One server serves the whole run, so the cases share it and take separate databases on it.
    void initTestCase() { server_ = std::make_unique<testing::TestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    // Qt Test calls this before each data row, so a row never sees what another stored. The path
    // set here is the file; a case that leaves out USE_ENGINE stays on it.
    void init() {
        folder_ = std::make_unique<testing::AppFolder>();
        database_ = folder_->databasePath();
    }
    void cleanup() { folder_.reset(); }

    void importStoresWhatTheImportTabStores_data() { engineRows(); }
    void importStoresWhatTheImportTabStores() {
        USE_ENGINE();
        const Run run = importExample();
        // The error text is compared before the status, so that a failing run reports its message
        // and not just a number.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QByteArray("10 records added\n"));
        QCOMPARE(run.status, 0);

        // The window imports into a folder of its own, because the same batch number put twice
        // into one database would be refused as a duplicate.
        testing::AppFolder windowFolder;
        importThroughTheWindow(windowFolder.path());

        const Run shown = cli({"show", kBatch, "--json", "--db", db()});
        QCOMPARE(shown.status, 0);
        const QJsonObject fields = QJsonDocument::fromJson(shown.out).object();
        Database window = Database::open(windowFolder.databasePath());
        const std::optional<ShownSurvey> stored = readShownSurvey(window, kBatch);
        QVERIFY(stored);
        // A failed QCOMPARE returns from this lambda, not from the test: the case is marked as
        // failed, yet the next table is still compared. The columns are reached through member
        // pointers, so one lambda serves both the header and the summary.
        const auto sameAs = [&](const char* table, const auto& columns, const auto& row) {
            const QJsonObject byName = fields.value(QLatin1String(table)).toObject();
            QStringList names = window.fieldsOf(QLatin1String(table));
            // QJsonObject gives its keys sorted, so the table's field names are sorted before the
            // two lists are compared.
            names.sort();
            QCOMPARE(byName.keys(), names);
            for (const auto& column : columns) {
                QCOMPARE(byName.value(QLatin1String(column.name)).toString(), row.*column.member);
            }
        };
        sameAs("Header", headerColumns(), stored->header);
        sameAs("Summary", summaryColumns(), stored->summary);
        QCOMPARE(fields["Summary"].toObject().value("Total_Vehicles").toString(), "10");
        const QString vehicles = QStringLiteral(
            "SELECT Offset, Veh_Direction, Speed, Time, Date FROM Veh_Data ORDER BY rowid");
        // Rows are read in rowid order on both sides, so the order in which the vehicles were
        // stored has to agree as well as their values.
        QCOMPARE(column(db(), vehicles), column(windowFolder.databasePath(), vehicles));
    }

    void refusalsAndFailures_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("importFirst");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList example = {"import",     "SVY",        "--db",        "DB",
                                     "--location", "Elm Street", "--direction", "North"};
        for (const QString& engine : kEngines) {
            engineRow(engine, "duplicate batch")
                << true << (example + QStringList{"--zone", "School"}) << 1
                << "Duplicate Batch Number found. Select a higher letter for the Batch Number "
                   "and try again.";
            engineRow(engine, "no zone")
                << false << example << 1 << "You must select the survey zone!";
            engineRow(engine, "empty location")
                << false << QStringList{"import", "SVY",         "--db", "DB",     "--location",
                                        "",       "--direction", "N",    "--zone", "School"}
                << 1 << "You must input a valid location!";
            engineRow(engine, "trailer not a letter")
                << false << (example + QStringList{"--zone", "School", "--trailer", "7"}) << 1
                << "the trailer letter must be one of A to Z";
            engineRow(engine, "unknown batch")
                << true << QStringList{"show", "010101-Z", "--db", "DB"} << 1
                << "no survey is stored under the batch number";
            engineRow(engine, "unknown report kind")
                << true
                << QStringList{"report", kBatch, "--kind", "weekly", "--pdf", "x.pdf", "--db", "DB"}
                << 1 << "--kind must be";
        }
        engineRow(QStringLiteral("file"), "unknown command")
            << false << QStringList{"publish"} << 64 << "unknown command \"publish\"";
        engineRow(QStringLiteral("file"), "no database")
            << false << QStringList{"list", "--db", "DB.missing"} << 2 << "could not be opened";
        engineRow(QStringLiteral("server"), "no database on the server")
            << false << QStringList{"list", "--db", "MISSING"} << 2 << "could not be opened";
    }
    void refusalsAndFailures() {
        USE_ENGINE();
        QFETCH(bool, importFirst);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (importFirst) {
            QCOMPARE(importExample().status, 0);
        }
        arguments.replaceInStrings(QStringLiteral("SVY"), fixture("survey_example.svy"));
        if (server_->available()) {
            arguments.replaceInStrings(QStringLiteral("MISSING"),
                                       server_->address(QStringLiteral("no_such_survey_database")));
        }
        arguments.replaceInStrings(QStringLiteral("DB"), db());
        const Run run = cli(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(rowsOf(db(), "Header"), importFirst ? 1 : 0);
    }

    // A name the operator gives, holding "%1" and "%2", comes back in each
    // kind of line as it was given.
    void namesArePrintedAsTheyStand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        // Text put in by QString::arg is searched again by the next arg call, so a name holding
        // "%1" would be changed if it were inserted before the other values.
        QTest::newRow("report written")
            << QStringList{"report", kBatch, "--kind", "summary", "--pdf", "DIR/r%1x%2.pdf"} << 0
            << "DIR/r%1x%2.pdf: 1 page(s)";
        QTest::newRow("report not written")
            << QStringList{"report", kBatch, "--kind", "summary", "--pdf", "DIR/none/r%1x%2.pdf"}
            << 2 << "DIR/none/r%1x%2.pdf";
        // The quotes belong to the expected text: the refusal shows the batch number in quotes,
        // just as it was typed.
        QTest::newRow("batch number") << QStringList{"show", "b%1x%2"} << 1 << "\"b%1x%2\"";
        QTest::newRow("download") << QStringList{"import", "DIR/r%1x%2.svy", "--location",
                                                 "Elm",    "--direction",    "North",
                                                 "--zone", "School"}
                                  << 2 << "DIR/r%1x%2.svy: ";
    }
    void namesArePrintedAsTheyStand() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, name);
        QCOMPARE(importExample().status, 0);
        arguments.replaceInStrings(QStringLiteral("DIR"), folder_->path());
        name.replace(QStringLiteral("DIR"), folder_->path());
        const Run run = cli(arguments + QStringList{"--db", db()});
        QCOMPARE(run.status, status);
        // A successful command names the file on standard output, a failed one in its error line.
        const QString said = status == 0 ? QString::fromUtf8(run.out) : run.err;
        // Paths are expected with the platform's own separators; where that is "/" the conversion
        // changes nothing.
        QVERIFY2(said.contains(QDir::toNativeSeparators(name)), qPrintable(said));
    }

    // A disk with no room: the report leaves an earlier file of its name as
    // it was, a table sent to a file says it did not get there; both exit 2.
    void aFullDiskIsAFailure_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("toStandardOutput");
        QTest::newRow("report --pdf")
            << QStringList{"report", kBatch, "--kind", "summary", "--pdf", "OUT"} << false;
        QTest::newRow("flow --csv > file")
            << QStringList{"flow", kBatch, "--bins", "15", "--csv"} << true;
        QTest::newRow("vehicles > file") << QStringList{"vehicles", kBatch} << true;
    }
    void aFullDiskIsAFailure() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, toStandardOutput);
        testing::SmallDisk disk(64);
        // Where the small disk cannot be set up the case is skipped with the reason, not failed.
        if (!disk.ready()) {
            QSKIP(qPrintable(disk.why()));
        }
        // The survey goes into the test's own folder, not onto the small disk, so the import is
        // not short of room.
        QCOMPARE(importExample().status, 0);
        const QString out = disk.filePath("out");
        const QByteArray old = QByteArray(6045, 'r');
        // Standard output to a file empties the file first, which would make
        // room: there is no file before then.
        QFile earlier(out);
        if (!toStandardOutput) {
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QCOMPARE(earlier.write(old), old.size());
            earlier.close();
        }
        // Filled after the earlier file is in place, so that file is whole and what the command
        // then writes finds no room left.
        QVERIFY(disk.fill());
        // The rows that write to standard output hold no OUT and are left as they are; for them
        // the path goes to cli() as the output file.
        arguments.replaceInStrings(QStringLiteral("OUT"), out);
        const Run run =
            cli(arguments + QStringList{"--db", db()}, toStandardOutput ? out : QString());
        if (!toStandardOutput) {
            // A file that is gone reads as empty here, so losing the earlier report fails the
            // comparison just as changing it does.
            QCOMPARE(earlier.open(QIODevice::ReadOnly) ? earlier.readAll() : QByteArray(), old);
            QVERIFY2(run.err.contains(out), qPrintable(run.err));
        }
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("No space left on device"), qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
    }

    // Standard output on a device with no room (> /dev/full): whatever the
    // command, what it wrote did not get there, so it is a failure in one
    // line; and with standard error full as well it still ends, status 2.
    void outputThatCannotBeWrittenIsAFailure_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("what");
        const auto row = [](const char* name, const QStringList& arguments) {
            QTest::newRow(name) << arguments << arguments.first();
        };
        row("list", {"list", "--db", "DB"});
        row("show", {"show", kBatch, "--db", "DB"});
        row("show --json", {"show", kBatch, "--json", "--db", "DB"});
        row("flow", {"flow", kBatch, "--bins", "60", "--db", "DB"});
        row("vehicles --csv", {"vehicles", kBatch, "--csv", "--db", "DB"});
        row("stats --json", {"stats", kBatch, "--json", "--db", "DB"});
        row("import", {"import", "SVY", "--db", "DB", "--location", "Elm Street", "--direction",
                       "North", "--zone", "School", "--trailer", "B"});
        row("check", {"check", "--db", "DB"});
        row("where", {"where", "--db", "DB"});
        row("--help", {"--help"});
        row("--version", {"--version"});
        row("list --help", {"list", "--help"});
        row("check --help", {"check", "--help"});
        row("copy --help", {"copy", "--help"});
    }
    void outputThatCannotBeWrittenIsAFailure() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, what);
        const QString full = QStringLiteral("/dev/full");
        if (!QFileInfo::exists(full)) {
            QSKIP("this system has no /dev/full");
        }
        QCOMPARE(importExample().status, 0);
        arguments.replaceInStrings(QStringLiteral("SVY"), fixture("survey_example.svy"));
        arguments.replaceInStrings(QStringLiteral("DB"), db());
        const Run run = cli(arguments, full);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("vimbel-cli: %1: the output could not be "
                                                   "written whole to standard output")
                                        .arg(what)),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("No space left on device")), qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);

        // Another trailer letter, so that the import is not a duplicate.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^B$")), QStringLiteral("C"));
        QProcess bothFull;
        bothFull.setStandardOutputFile(full);
        bothFull.setStandardErrorFile(full);
        bothFull.start(QStringLiteral(VIMBEL_CLI), arguments);
        QVERIFY(bothFull.waitForFinished(120000));
        QCOMPARE(bothFull.exitStatus(), QProcess::NormalExit);
        QCOMPARE(bothFull.exitCode(), 2);
    }

    // Every spelling of a password in a server's address, and libpq's
    // keyword=value words with one: refused before anything is opened, the
    // address shown with the password masked, the password itself nowhere.
    void aPasswordInAnySpellingIsRefusedAndMasked_data() {
        QTest::addColumn<QString>("address");
        const QString site = QStringLiteral("postgresql://surveys.county.example/traffic");
        QTest::newRow("user:password@")
            << "postgresql://desk:Zq7secret@surveys.county.example/traffic";
        QTest::newRow("postgres:// scheme")
            << "postgres://desk:Zq7secret@surveys.county.example/traffic";
        QTest::newRow("? and @ in the password")
            << "postgresql://desk:Zq7?x@y@surveys.county.example/traffic";
        QTest::newRow("?password=") << site + "?password=Zq7secret";
        QTest::newRow("?PASSWORD=") << site + "?sslmode=require&PASSWORD=Zq7secret";
        QTest::newRow("?Password=") << site + "?Password=Zq7secret&user=desk";
        QTest::newRow("pass%77ord") << site + "?pass%77ord=Zq7secret";
        QTest::newRow("%50ASSWORD") << site + "?%50ASSWORD=Zq7secret";
        QTest::newRow("sslpassword") << site + "?sslpassword=Zq7secret";
        QTest::newRow("after a second ?") << site + "?sslmode=require?password=Zq7secret";
        QTest::newRow("key=value") << "host=surveys.county.example dbname=traffic "
                                      "password=Zq7secret";
        QTest::newRow("key=value, quoted")
            << "host=surveys.county.example password='Zq7 a\\' b' dbname=traffic";
        QTest::newRow("key=value, capitals and blanks")
            << "host=surveys.county.example dbname=traffic PASSWORD = Zq7secret";
        QTest::newRow("key=value, pass%77ord first")
            << "pass%77ord=Zq7secret host=surveys.county.example dbname=traffic";
    }
    void aPasswordInAnySpellingIsRefusedAndMasked() {
        QFETCH(QString, address);
        const QString file = folder_->filePath("copy.mdb");
        const QList<QStringList> lines = {
            {"list", "--db", address},
            {"list", "--db=" + address},
            {"where", "--db", address},
            {"backup", "--db", address},
            {"init", "--db", address},
            {"copy", "--from", address, "--to", file},
            {"copy", "--from", file, "--to=" + address},
            {"import", address, "--location", "Elm Street"},
        };
        for (const QStringList& line : lines) {
            const Run run = cli(line);
            const QString said = run.outText() + run.err;
            QVERIFY2(run.status == 1, qPrintable(line.join(u' ') + u'\n' + said));
            QVERIFY2(!said.contains(QStringLiteral("Zq7")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("surveys.county.example")) &&
                         said.contains(QStringLiteral("traffic")) &&
                         said.contains(QStringLiteral("*****")),
                     qPrintable(said));
            QCOMPARE(run.err.count(u'\n'), 1);
            QCOMPARE(run.out, QByteArray());
        }
        QVERIFY(!QFileInfo::exists(file));
    }

    // Checking, backup, repair and restore are file operations: on a server
    // they say the server's own tools keep its backups and how a copy into a
    // file is made, and change nothing. No server is needed to be told so.
    void maintenanceOnAServerIsRefused_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"check", "backup", "repair", "restore"}) {
            QTest::newRow(command) << command;
        }
    }
    void maintenanceOnAServerIsRefused() {
        QFETCH(QString, command);
        const QString address =
            QStringLiteral("postgresql://surveys.county.example/traffic?sslmode=require");
        const Run run = cli({command, "--db", address});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY2(run.err.startsWith("vimbel-cli: " + command +
                                    ": the surveys are kept on the "
                                    "database server " +
                                    address),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains("kept by the server's own tools (pg_dump, the administrator's "
                                  "schedule)"),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains("vimbel-cli copy --from \"" + address + "\" --to FILE.mdb"),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains("does not exist"), qPrintable(run.err));
    }

    // A database that cannot be written (a read-only file or folder, a
    // restored backup kept without a log) is read as it stands: the same
    // output as from the database that can be written, and the file unchanged.
    void aDatabaseThatCannotBeWrittenIsRead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("wholeFolder");
        QTest::addColumn<bool>("logged");  // kept with a write-ahead log, as the program leaves it
        QTest::newRow("list, read-only file, no log") << QStringList{"list"} << false << false;
        QTest::newRow("show, read-only folder, no log")
            << QStringList{"show", kBatch} << true << false;
        QTest::newRow("show, read-only folder") << QStringList{"show", kBatch} << true << true;
        QTest::newRow("flow, read-only file")
            << QStringList{"flow", kBatch, "--bins", "15"} << false << true;
        QTest::newRow("report, read-only folder")
            << QStringList{"report", kBatch, "--kind", "flowhour", "--pdf", "PDF"} << true << true;
    }
    void aDatabaseThatCannotBeWrittenIsRead() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, wholeFolder);
        QFETCH(bool, logged);
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        QCOMPARE(importExample().status, 0);
        // The PDF goes to a folder of its own, since the database's folder may be read-only by the
        // time the report is written. Both runs use the same path, so their printed lines can be
        // compared.
        QTemporaryDir reports;
        arguments.replaceInStrings(QStringLiteral("PDF"), reports.filePath("report.pdf"));
        // This run sets the expected output while the database can still be written.
        const Run writable = cli(arguments + QStringList{"--db", db()});
        QCOMPARE(writable.status, 0);
        // Removed so that the second run has to create its report and does not find the first one
        // in place.
        QFile::remove(reports.filePath("report.pdf"));
        if (!logged) {
            // Leaving write-ahead mode is recorded in the database file, so later connections find
            // it without a log. The inner block closes this connection before the file's bytes are
            // read for the comparison.
            Database database = Database::create(db());
            database.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        }
        QFile file(db());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        testing::Mounted mount;
        // A read-only folder also keeps SQLite from creating its log and shared-memory files
        // beside the database; with the file alone read-only, the folder can still take them.
        QVERIFY(mount.readOnly(wholeFolder ? folder_->path() : db()));
        const Run readOnly = cli(arguments + QStringList{"--db", db()});
        // The error text has to be empty: not even a warning about the read-only database is
        // expected.
        QCOMPARE(readOnly.err, QString());
        QCOMPARE(readOnly.status, 0);
        QCOMPARE(readOnly.out, writable.out);
        mount.undo();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void corruptDownloadStoresNothing_data() { engineRows(); }
    void corruptDownloadStoresNothing() {
        USE_ENGINE();
        // The mode is given so that the last check has something to find: a mode changed before
        // the download was refused would show as KPH.
        const Run run = importExample({"--mode", "KPH"}, "survey_no_approach.svy");
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("This data file has errors and cannot be processed - download "
                                  "another data file to process"),
                 qPrintable(run.err));
        for (const char* table : {"Header", "Veh_Data", "Summary"}) {
            QCOMPARE(rowsOf(db(), table), 0);
        }
        // The Radar table still holds MPH, so the refused import left the stored mode alone as
        // well as the three survey tables.
        QCOMPARE(column(db(), "SELECT Radar_Mode FROM Radar"), QStringList{"MPH"});
    }

    // A raw file holds the download and the CR LF its save added; the import
    // marks the end of the download as it came, as the import tab does
    // (with the CR LF the last direction would be marked too: 11 vehicles).
    void savedFileImportsAsTheDownload() {
        QFile small(fixture("survey_small.svy"));
        QVERIFY(small.open(QIODevice::ReadOnly));
        const QByteArray sent = small.readAll();
        QFile saved(folder_->filePath(QStringLiteral("cut.svy")));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        // The text looked for is six characters long, so adding 6 cuts the download just behind
        // the "+" and ends it in the middle of a vehicle. The CR LF then follows the direction
        // directly.
        saved.write(sent.first(sent.indexOf("1300,+") + 6) + "\r\n");
        saved.close();
        const Run run = cli({"import", saved.fileName(), "--db", db(), "--location", "Elm",
                             "--direction", "North", "--zone", "School"});
        QCOMPARE(run.out, QByteArray("9 records added\n"));
    }

    void severalFilesEachOnTheirOwn_data() { engineRows(); }
    void severalFilesEachOnTheirOwn() {
        USE_ENGINE();
        // The bad download stands first, so the second is stored only if a failure does not end
        // the run.
        const Run run =
            cli({"import", fixture("survey_no_approach.svy"), fixture("survey_example.svy"), "--db",
                 db(), "--location", "Elm", "--direction", "North", "--zone", "School"});
        // One failed file is enough for status 2, although the other was stored.
        QCOMPARE(run.status, 2);
        // With several files the line carries the file's name; a single import prints just the
        // count.
        QVERIFY(run.out.endsWith("survey_example.svy: 10 records added\n"));
        QCOMPARE(cli({"list", "--db", db()}).out, QByteArray("031403-A\n"));
    }

    void lineCorrectsTheHeaderAndKeepsTheMode_data() { engineRows(); }
    void lineCorrectsTheHeaderAndKeepsTheMode() {
        USE_ENGINE();
        // The limit and the mode given here behave differently afterwards. The second import names
        // neither: it still has the mode KPH, but its limit is 035 and not 040.
        QCOMPARE(importExample({"--mode", "KPH", "--limit", "040"}).status, 0);
        // Another trailer letter gives the same download a second batch number, so it is not
        // refused as a duplicate.
        QCOMPARE(importExample({"--trailer", "B"}).status, 0);
        QCOMPARE(column(db(), "SELECT Batch_Number, Violation_Alert, Radar_Mode FROM Header"),
                 QStringList({"031403-A|040|KPH", "031403-B|035|KPH"}));
        // Over a limit of 40 only the vehicles at 41 and 44 are counted.
        QCOMPARE(column(db(), "SELECT Posted_Limit, Number_Over FROM Summary"),
                 QStringList({"040|2", "035|3"}));
    }

    void flowTableAsCsv_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("bins");
        for (const QString& engine : kEngines) {
            engineRow(engine, "15 minutes") << "15";
            engineRow(engine, "hours") << "60";
        }
    }
    void flowTableAsCsv() {
        USE_ENGINE();
        QFETCH(QString, bins);
        QCOMPARE(importExample().status, 0);
        const Run run = cli({"flow", kBatch, "--bins", bins, "--csv", "--grid", "--db", db()});
        QCOMPARE(run.status, 0);
        const std::optional<std::vector<QStringList>> rows = readCsv(run.out);
        QVERIFY2(rows, run.out.constData());

        // The rows the grid shows after its button rebuilds the table.
        Database database = Database::open(db());
        const FlowSpan span = flowSpanOf(*readShownSurvey(database, kBatch));
        const std::vector<BreakdownRow> grid =
            bins == "15" ? buildQuarterHourTable(database, span) : buildHourTable(database, span);
        QCOMPARE(rows->size(), grid.size() + 1);
        QCOMPARE(rows->front(), QStringList({"Date", "Time Span", "Veh Count", "Hour Total"}));
        for (size_t i = 0; i < grid.size(); ++i) {
            const BreakdownRow& g = grid[i];
            QCOMPARE((*rows)[i + 1], QStringList({g.cDate, g.cTime, g.cCount, g.cHourTotal}));
        }
        QCOMPARE(rows->back(), QStringList({"", "", "", "10"}));
    }

    void vehiclesAsCsv_data() { engineRows(); }
    void vehiclesAsCsv() {
        USE_ENGINE();
        QCOMPARE(importExample().status, 0);
        const Run run = cli({"vehicles", kBatch, "--csv", "--db", db()});
        QCOMPARE(run.status, 0);
        const std::optional<std::vector<QStringList>> rows = readCsv(run.out);
        QVERIFY(rows);
        QCOMPARE(rows->size(), size_t(11));
        QCOMPARE((*rows)[0], QStringList({"batch", "date_time", "offset_s", "direction", "speed",
                                          "unit"}));
        QCOMPARE((*rows)[1],
                 QStringList({kBatch, "2003-03-14T22:15:05", "5", "+", "25", "MPH"}));
        // A day, three hours, five minutes and thirty seconds after the start at 22:15.
        QCOMPARE((*rows)[10],
                 QStringList({kBatch, "2003-03-16T01:20:30", "97530", "+", "44", "MPH"}));
    }

    // The same downloads stored in the file and on the server read back the
    // same to the byte, however each engine reaches the figures.
    void bothEnginesGiveTheSameOutput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("list") << QStringList{"list"};
        QTest::newRow("show --json") << QStringList{"show", "BATCH", "--json"};
        QTest::newRow("stats --json") << QStringList{"stats", "BATCH", "--json", "--bins", "1"};
        QTest::newRow("stats filtered --csv")
            << QStringList{"stats", "BATCH", "--csv", "--direction", "+", "--min-speed", "20"};
        QTest::newRow("flow 15 --csv") << QStringList{"flow", "BATCH", "--bins", "15", "--csv"};
        QTest::newRow("flow 15 --csv --grid")
            << QStringList{"flow", "BATCH", "--bins", "15", "--csv", "--grid"};
        QTest::newRow("flow 60 --json") << QStringList{"flow", "BATCH", "--bins", "60", "--json"};
        QTest::newRow("vehicles --json") << QStringList{"vehicles", "BATCH", "--json"};
        QTest::newRow("stats --csv --table dates")
            << QStringList{"stats", "BATCH", "--csv", "--table", "dates"};
        QTest::newRow("flow 60") << QStringList{"flow", "BATCH", "--bins", "60"};
        QTest::newRow("vehicles --csv") << QStringList{"vehicles", "BATCH", "--csv"};
    }
    void bothEnginesGiveTheSameOutput() {
        QFETCH(QStringList, arguments);
        if (!server_->available()) {
            QSKIP(qPrintable(server_->whyNot()));
        }
        const QString server = server_->surveyDatabase();
        QString batch;
        for (const QString& where : {db(), server}) {
            for (const char* file : {"survey_example.svy", "survey_two_days.svy"}) {
                const Run run = cli({"import", fixture(file), "--db", where, "--location", "Elm",
                                     "--direction", "North", "--zone", "School"});
                QVERIFY2(run.status == 0, qPrintable(run.err));
            }
        }
        const QStringList batches = QString::fromUtf8(cli({"list", "--db", db()}).out).split(u'\n');
        arguments.replaceInStrings(QStringLiteral("BATCH"), batches.value(1));
        const Run fromFile = cli(arguments + QStringList{"--db", db()});
        const Run fromServer = cli(arguments + QStringList{"--db", server});
        QVERIFY2(fromFile.status == 0, qPrintable(fromFile.err));
        QCOMPARE(fromServer.status, 0);
        QVERIFY(!fromFile.out.isEmpty());
        QCOMPARE(fromServer.out, fromFile.out);
    }

    void reportsOfTheInstalledProcedures_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("kind");
        for (const QString& engine : kEngines) {
            for (const char* kind :
                 {"summary", "percentile", "comparison", "flow15", "flowhour", "spotspeed"}) {
                engineRow(engine, kind) << kind;
            }
        }
    }
    void reportsOfTheInstalledProcedures() {
        USE_ENGINE();
        QFETCH(QString, kind);
        QCOMPARE(importExample().status, 0);
        nameAgency();
        const QString pdf = folder_->filePath("report.pdf");
        const Run run = cli({"report", kBatch, "--kind", kind, "--pdf", pdf, "--db", db()});
        // The registry is filled by the same installReports call to learn which kinds exist. The
        // case follows it either way: an installed kind must give a PDF, another must be refused
        // with status 2.
        ReportRegistry installed;
        installReports(installed);
        if (!installed.has(reportKindNamed(kind).value())) {
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains("is not available"), qPrintable(run.err));
            // A report that is not available must not leave an empty file behind.
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(pdfText(pdf).contains(kAgency));
    }

    void reportPagesFromTheSharedCode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("chart");
        QTest::addColumn<QString>("grandTotal");
        // A size of 0 by 0 stands for a kind that gets no chart, and an empty total for one that
        // finds no breakdown rows.
        QTest::newRow("summary") << "summary" << QSize(0, 0) << "";
        QTest::newRow("percentile") << "percentile" << speedGraphPictureSize() << "";
        QTest::newRow("comparison") << "comparison" << volumeGraphPictureSize() << "";
        // The flow kinds find the breakdown table built by the time their procedure runs, with all
        // ten vehicles in its total.
        QTest::newRow("flow15") << "flow15" << QSize(0, 0) << "10";
        QTest::newRow("flowhour") << "flowhour" << QSize(0, 0) << "10";
    }
    void reportPagesFromTheSharedCode() {
        QFETCH(QString, kind);
        QFETCH(QSize, chart);
        QFETCH(QString, grandTotal);
        QCOMPARE(importExample().status, 0);
        nameAgency();
        // Declared before the registry because the registered procedure points back to it.
        StandIn standIn;
        ReportRegistry reports;
        const ReportKind number = reportKindNamed(kind).value();
        reports.set(number, standIn.procedure(number));
        QBuffer out;
        QBuffer err;
        // The command writes to these devices directly, and QIODevice refuses writes until it is
        // open.
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        CommandContext context{folder_->path(), out, err, reports};
        const QString pdf = folder_->filePath("report.pdf");
        QCOMPARE(runCommand({"report", kBatch, "--kind", kind, "--pdf", pdf}, context), 0);
        QCOMPARE(err.data(), QByteArray());
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(kAgency) && text.contains(reportTitle(number)), qPrintable(text));
        QCOMPARE(standIn.chartSize, chart);
        QCOMPARE(standIn.grandTotal, grandTotal);
    }

    void helpForEachCommand_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"import", "list", "show", "flow", "vehicles", "report"}) {
            QTest::newRow(command) << command;
        }
    }
    void helpForEachCommand() {
        QFETCH(QString, command);
        // No --db is passed, so the help has to come without a database.
        const Run run = cli({command, "--help"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        const QString text = QString::fromUtf8(run.out);
        QVERIFY2(text.startsWith("Usage: vimbel-cli " + command), qPrintable(text));
        QVERIFY(text.contains("--db <PATH>"));
    }

  private:
    QString db() const { return database_; }

    // Extra options go at the end of the command line. The location, direction and zone must stay
    // the same as those in importThroughTheWindow, or the comparison of the two imports fails; the
    // blanks and the "&" also show that such values arrive whole.
    Run importExample(const QStringList& more = {}, const char* file = "survey_example.svy") {
        return cli(QStringList{"import", fixture(file), "--db", db(), "--location", "Elm Street",
                               "--direction", "South East", "--zone", "Parks & Rec"} +
                   more);
    }

    void nameAgency() {
        Database database = Database::open(db());
        Statement q(database, QStringLiteral("INSERT INTO Agency (Admin_Agency) VALUES (?1)"));
        // Bound as a parameter, so the apostrophe in the name cannot end an SQL string.
        q.bind(1, kAgency);
        q.run();
    }

    // The same download loaded on the import tab, the same fields filled in
    // and "Process This Radar Data to The Database>>" pressed.
    void importThroughTheWindow(const QString& folder) {
        // Keeps the closing message from opening a modal box, which would wait for a click that
        // never comes. It is declared before the application, which refers to it, and so outlives
        // it.
        RecordingMessenger messenger;
        VimbelApplication app(folder, messenger);
        MainWindow* main = app.showMainWindow();
        FinishPanel* finish = main->importTab()->finishPanel();
        QFile file(fixture("survey_example.svy"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        // The filter changes the text in place, so it has to run before the text is shared with
        // the window and before the header is read from it.
        endMarkFilter(text);
        app.shared().downloadText = text;
        // The header fills the panel first; the three fields set next are the ones the command
        // line gives as options.
        finish->fillFromHeader(readSignHeader(text));
        finish->findChild<QLineEdit*>("Input_Location")->setText("Elm Street");
        finish->findChild<QComboBox*>("Input_Direction")->setCurrentText("South East");
        finish->findChild<QComboBox*>("Input_Zone")->setCurrentText("Parks & Rec");
        // The click is delivered before mouseClick returns, so the import has run and its message
        // is recorded when the next line reads it.
        QTest::mouseClick(finish->findChild<QPushButton*>("Process"), Qt::LeftButton);
        QCOMPARE(messenger.lastText(), QStringLiteral("10 records added"));
    }

    // Made anew for each data row, while server_ lasts for the whole run.
    std::unique_ptr<testing::AppFolder> folder_;
    std::unique_ptr<testing::TestServer> server_;
    QString database_;  // the file in folder_, or a database on server_
};

// With Qt Widgets this main creates a QApplication, which the main window in
// importThroughTheWindow needs.
QTEST_MAIN(CliTest)
#include "test_cli.moc"
