// The batch program as a shell user meets it: "-" for standard output and
// standard input, a wrong line told by its own status apart from a refusal,
// the surveys as JSON on the file and on the server, and the completion of
// its words in bash.
#include "../ui/app_folder.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli_run.h"
#include "pdf_text.h"
#include "store/database.h"
#include "test_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using Run = vimbel::testing::CliRun;

namespace {

// A batch number is the month, day and year of the survey, then the trailer given at import: 14
// March 2003 gives 031403-A with trailer A, and 031403-C with C.
const QString kFirst = QStringLiteral("031403-A");   // survey_example.svy
const QString kSecond = QStringLiteral("062103-B");  // survey_two_days.svy, trailer B
const QStringList kEngines = {QStringLiteral("file"), QStringLiteral("server")};

QString fixture(const QString& name) {
    return QStringLiteral(VIMBEL_FIXTURES "/") + name;
}

// A file that cannot be opened reads as empty, just like no input at all.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The batch program with the bytes on its standard input (none: an empty one).
Run cli(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(VIMBEL_CLI), arguments);
    // QProcess buffers what is written, and closing the write channel takes effect once the buffer
    // is sent. Without the close, a program reading to the end of its input would wait for more.
    process.write(input);
    process.closeWriteChannel();
    return vimbel::testing::finishCli(process);
}

// Shared by the _data slots of the tests that run on both engines; the column carries the engine's
// name.
void engineRows() {
    QTest::addColumn<QString>("engine");
    for (const QString& engine : kEngines) {
        QTest::newRow(qPrintable(engine)) << engine;
    }
}

// A location a user would hardly type, as a database edited elsewhere may
// hold it: 100 characters with quotes, a backslash, letters beyond ASCII and
// control characters.
QString oddLocation() {
    // The space after \x1f is needed: a hexadecimal escape takes in all the hexadecimal digits
    // that follow, so the "e" of "end" would become part of it.
    QString text = QStringLiteral("O'Brien \"Elm\" \\ Straße 日本 \x01\t\x1f end");
    // Padded to 100 UTF-16 units, more than the 48 characters the import takes for a location, so
    // the tests write it with edit().
    while (text.size() < 100) {
        text += u'x';
    }
    return text;
}

// Writes straight into the stored rows, past the import's checks, to make values that the import
// would refuse or never produce. All values go in as text, numbers too. A batch that is not stored
// changes nothing and raises no error here.
void edit(const QString& where, const QString& table, const QString& batch,
          const QList<std::pair<QString, QString>>& fields) {
    Database db = Database::open(where);
    for (const auto& [field, value] : fields) {
        // Table and field names cannot be bound as parameters, so they are quoted into the SQL;
        // the value and the batch are bound, and quotes in them need no care.
        Statement q(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE Batch_Number = ?2")
                            .arg(quoteIdentifier(table), quoteIdentifier(field)));
        q.bind(1, value);
        q.bind(2, batch);
        q.run();
    }
}

// Read from the program's own command table, so a new command is expected from the completion
// without a change here. Rows whose name starts with a dash are not words to type as a command.
QStringList commandWords() {
    QStringList words;
    for (const CommandRow& row : commandTable()) {
        if (!row.name.startsWith(u'-')) {
            words << row.name;
        }
    }
    return words;
}

// Takes its list by value, so the caller's keeps its order.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

// Names the members directly, so it can be used only inside this class's methods. It comes first
// in a test, before anything is stored in database_.
#define USE_ENGINE() VIMBEL_USE_ENGINE(server_, database_)

// The server is made once for the whole class, the folder anew for each row. Tests reach the
// database through database_, which may be pointed elsewhere during a row.
class CliConventionsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { server_ = std::make_unique<testing::TestServer>(); }
    void cleanupTestCase() { server_.reset(); }
    // Qt Test calls this before each data row, so database_ is the new folder's file again even if
    // the row before had moved it to the server or to another path.
    void init() {
        folder_ = std::make_unique<testing::AppFolder>();
        database_ = folder_->databasePath();
    }
    void cleanup() { folder_.reset(); }

    // With the example stored: a wrong line ends with 64, a refusal with 1
    // (the import's own checks among them, for standard input as for a
    // file), a failure with 2; one line on standard error, nothing stored.
    void wrongLinesRefusalsAndFailures_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QString>("input");  // a fixture on standard input
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // DB stands for the database's path, which is not known until the test runs. No trailer is
        // given, which makes the batch number end in A, as kFirst does.
        const QStringList import = {"import", "-",           "--db",  "DB",     "--location",
                                    "Elm",    "--direction", "North", "--zone", "School"};
        // The last argument names a fixture for standard input; left empty, the program gets an
        // empty input.
        const auto row = [](const char* name, const QStringList& line, int status,
                            const char* message, const char* input = "") {
            QTest::newRow(name) << line << QString::fromLatin1(input) << status
                                << QString::fromUtf8(message);
        };
        row("unknown command", {"publish", "--db", "DB"}, 64, "unknown command \"publish\"");
        row("no command", {"--db", "DB"}, 64, "name a command");
        row("unknown option", {"list", "--db", "DB", "--all"}, 64, "Unknown option 'all'");
        row("option without its value", {"flow", kFirst, "--db", "DB", "--bins"}, 64,
            "Missing value after '--bins'");
        row("missing batch number", {"show", "--db", "DB"}, 64, "name one batch number");
        row("missing file name", {"import", "--db", "DB", "--location", "Elm"}, 64,
            "name at least one .svy file");
        // The second "-" comes at the end of the line, after the options, and still counts as a
        // file name.
        row("standard input twice", import + QStringList{"-"}, 64,
            "standard input (-) can be read once only", "survey_example.svy");
        row("report without --pdf", {"report", kFirst, "--kind", "summary", "--db", "DB"}, 64,
            "name the PDF file with --pdf");
        row("report without --kind", {"report", kFirst, "--pdf", "-", "--db", "DB"}, 64,
            "--kind must be");
        row("download without --out", {"download", "--port", "/dev/null"}, 64,
            "name the port (--port DEVICE) and the file");
        row("init without --db", {"init"}, 64, "init: name the new database with --db PATH");
        row("copy without --to", {"copy", "--from", "DB"}, 64, "name both databases");
        row("two outputs at once", {"stats", kFirst, "--json", "--csv", "--db", "DB"}, 64,
            "give --json or --csv, not both");
        row("the grid without --csv", {"flow", kFirst, "--bins", "15", "--grid", "--db", "DB"}, 64,
            "--grid goes with --csv");
        row("a byte-order mark without --csv", {"vehicles", kFirst, "--bom", "--db", "DB"}, 64,
            "--bom goes with --csv");
        row("a study table without --csv", {"stats", kFirst, "--table", "bins", "--db", "DB"}, 64,
            "--table goes with --csv");
        row("two outputs of the flow", {"flow", kFirst, "--bins", "60", "--csv", "--json", "--db",
            "DB"}, 64, "give --json or --csv, not both");
        // Compare the later row with 30: "sixty" is no number, so the line itself is wrong and the
        // status is 64; 30 is a number that the command does not take, which is a refusal with
        // status 1. The message is the same.
        row("malformed bins", {"flow", kFirst, "--bins", "sixty", "--db", "DB"}, 64,
            "--bins must be 15 or 60");
        row("malformed speed", {"stats", kFirst, "--min-speed", "fast", "--db", "DB"}, 64,
            "--min-speed must be a whole speed");
        row("malformed seconds",
            {"download", "--port", "/dev/null", "--out", "-", "--timeout", "1m"}, 64,
            "--timeout takes a number of seconds");
        row("bins it does not take", {"flow", kFirst, "--bins", "30", "--db", "DB"}, 1,
            "--bins must be 15 or 60");
        // Twenty digits, more than 64 bits hold, but digits all the same: so a refusal with 1,
        // where "fast" above ends with 64.
        row("a speed past any",
            {"stats", kFirst, "--min-speed", "99999999999999999999", "--db", "DB"}, 1,
            "--min-speed must be a whole speed");
        row("a study table it does not have",
            {"stats", kFirst, "--csv", "--table", "weeks", "--db", "DB"}, 1,
            "--table must be figures, bins, hours, dates, directions or all");
        row("unknown batch", {"show", "010101-Z", "--db", "DB"}, 1, "no survey is stored");
        // The example is already stored as 031403-A, and the same survey from standard input would
        // get that number again.
        row("duplicate from standard input", import, 1, "Duplicate Batch Number found",
            "survey_example.svy");
        // Where a file's line names its path, the line for piped data says "standard input".
        row("no location, from standard input",
            {"import", "-", "--db", "DB", "--location", "", "--direction", "N", "--zone", "School"},
            1, "standard input: You must input a valid location!", "survey_small.svy");
        row("nothing on standard input", import, 2,
            "standard input: This data file has no survey header");
        // The stored batch ends in A, so with trailer D this one cannot be refused as its
        // duplicate, and the damage is what gets reported.
        row("a damaged download on standard input", import + QStringList{"--trailer", "D"}, 2,
            "standard input: This data file has errors", "survey_no_approach.svy");
        // The placeholder is replaced inside words too, so this becomes the real path with
        // ".missing" after it, a file that does not exist.
        row("no database", {"list", "--db", "DB.missing"}, 2, "could not be opened");
    }
    void wrongLinesRefusalsAndFailures() {
        QFETCH(QStringList, line);
        QFETCH(QString, input);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Stored for every row, so that the duplicate has something to clash with and the last
        // check can tell "nothing added" from "nothing there".
        QCOMPARE(importFile(fixture("survey_example.svy")).status, 0);
        // The replacement minds upper and lower case, so the option --db is left alone.
        line.replaceInStrings(QStringLiteral("DB"), database_);
        const Run run = cli(line, input.isEmpty() ? QByteArray() : bytesOf(fixture(input)));
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.startsWith(QStringLiteral("vimbel-cli: ")) && run.err.contains(message),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
        QCOMPARE(run.out, QByteArray());
        // Exactly the one batch from before: the failed line neither added a survey nor lost one.
        QCOMPARE(storedBatches(), QStringList{kFirst});
    }

    // "--pdf -": the PDF itself on standard output, nothing else there, the
    // same pages as the file of a name.
    void pdfToStandardOutput_data() {
        QTest::addColumn<QStringList>("line");
        QTest::newRow("report") << QStringList{"report", kFirst, "--kind", "summary"};
        QTest::newRow("report on A4")
            << QStringList{"report", kSecond, "--kind", "flowhour", "--paper", "a4"};
        QTest::newRow("compare") << QStringList{"compare", kFirst, kSecond};
    }
    void pdfToStandardOutput() {
        QFETCH(QStringList, line);
        storeBoth();
        // The line now ends in --pdf, so the next word is the target: a file name in the first
        // run, "-" in the second.
        line << QStringLiteral("--db") << database_ << QStringLiteral("--pdf");
        // A space and a letter beyond ASCII, so that the file's name is tried as well.
        const QString named = folder_->filePath(QStringLiteral("named é.pdf"));
        const Run toFile = cli(line + QStringList{named});
        QCOMPARE(toFile.status, 0);
        const Run toOutput = cli(line + QStringList{QStringLiteral("-")});
        QCOMPARE(toOutput.err, QString());
        QCOMPARE(toOutput.status, 0);
        // With the PDF's first bytes at the very start and its end mark last, no message can have
        // been printed around it. Trimming allows for a line break after the mark.
        QVERIFY(toOutput.out.startsWith("%PDF-"));
        QVERIFY(toOutput.out.trimmed().endsWith("%%EOF"));
        const QString piped = folder_->filePath(QStringLiteral("piped.pdf"));
        QFile file(piped);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(toOutput.out);
        file.close();
        const QString text = testing::pdfText(piped);
        // Without this check, two extractions that both failed would compare as equal.
        QVERIFY(!text.isEmpty());
        // The text is compared and not the bytes, as a PDF may carry the time it was made.
        QCOMPARE(text, testing::pdfText(named));
    }

    // "import -" stores what the import of the same file stores.
    void importFromStandardInput_data() { engineRows(); }
    void importFromStandardInput() {
        USE_ENGINE();
        const QStringList fields = {"--location", "Elm Street", "--direction",
                                    "North",      "--zone",     "School"};
        const Run piped = cli(QStringList{"import", "-", "--db", database_} + fields,
                              bytesOf(fixture("survey_two_days.svy")));
        QCOMPARE(piped.err, QString());
        QCOMPARE(piped.out, QByteArray("1490 records added\n"));
        // The second database is a file on either engine, so the server row also compares what the
        // server gives back with what a file does.
        testing::AppFolder other;
        QCOMPARE(cli(QStringList{"import", fixture("survey_two_days.svy"), "--db",
                                 other.databasePath()} +
                     fields)
                     .status,
                 0);
        // The import was given no trailer, so the batch number ends in A.
        const QString batch = QStringLiteral("062103-A");
        for (const QStringList& line :
             {QStringList{"show", batch, "--json"}, QStringList{"vehicles", batch, "--csv"}}) {
            const Run fromInput = cli(line + QStringList{"--db", database_});
            QCOMPARE(fromInput.status, 0);
            // Compared byte for byte: the show command covers the survey's own fields, the
            // vehicles command its records.
            QCOMPARE(fromInput.out, cli(line + QStringList{"--db", other.databasePath()}).out);
        }
    }

    // list --json on both engines, with stored texts a user would not type:
    // a long odd location, years outside 2000 to 2099, a date that is none,
    // numbers past what 64 bits hold.
    void listAsJson_data() { engineRows(); }
    void listAsJson() {
        USE_ENGINE();
        storeBoth();
        // The example once more; without another trailer it would be refused as a duplicate of
        // kFirst.
        QCOMPARE(importFile(fixture("survey_example.svy"), "C").status, 0);
        const QString third = QStringLiteral("031403-C");
        edit(database_, "Header", kFirst, {{"Location", oddLocation()}});
        // The posted limit becomes 2^63 - 1, the largest signed 64-bit number.
        edit(database_, "Header", kSecond,
             {{"Date", "12/31/1999"}, {"Violation_Alert", "9223372036854775807"}});
        // Twenty minutes across the turn of the century, with two-digit years and a twelve-hour
        // clock: 11:50 PM on 12/31/99 must come out as 1999-12-31T23:50, and 12:10 AM on 01/01/00
        // as 2000-01-01T00:10. The vehicle count has 30 digits, past any 64-bit number.
        edit(database_, "Summary", kSecond,
             {{"Start_Date", "12/31/99"},
              {"Start_Time", "11:50 PM"},
              {"Stop_Date", "01/01/00"},
              {"Stop_Time", "12:10 AM"},
              {"Total_Vehicles", "123456789012345678901234567890"}});
        // Shaped like a date and a time, but February has no 30th and the day no hour 25. With the
        // Summary's dates spoilt too, no start or end is left to be told.
        edit(database_, "Header", third,
             {{"Date", "02/30/2003"}, {"Time", "25:00"}, {"Violation_Alert", "fast"}});
        edit(database_, "Summary", third, {{"Start_Date", "not a date"}, {"Stop_Date", ""}});

        // The order is that of the imports, not of the numbers: 031403-C comes after 062103-B.
        QCOMPARE(cli({"list", "--db", database_}).out,
                 (QStringList{kFirst, kSecond, third}.join(u'\n') + u'\n').toUtf8());
        const Run run = cli({"list", "--json", "--db", database_});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        // JSON allows control characters inside a string only in escaped form; the line breaks let
        // through here are those of the layout. The cast matters because char may be signed, and
        // the bytes of "ß" would then count as below 0x20.
        for (const char c : run.out) {
            QVERIFY2(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "a raw control character");
        }
        QJsonParseError error;
        const QJsonArray surveys = QJsonDocument::fromJson(run.out, &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(surveys.size(), 3);
        // The whole object is compared, so a key that is added, dropped or renamed fails here.
        const QJsonObject first{
            {"batch", kFirst},       {"location", oddLocation()},   {"direction", "South East"},
            {"zone", "Parks & Rec"}, {"start", "2003-03-14T22:15"}, {"end", "2003-03-16T01:20"},
            {"vehicles", 10},        {"postedLimit", 35},           {"unit", "MPH"}};
        QCOMPARE(surveys[0].toObject(), first);
        const QJsonObject second = surveys[1].toObject();
        QCOMPARE(second["start"].toString(), "1999-12-31T23:50");
        QCOMPARE(second["end"].toString(), "2000-01-01T00:10");
        // Looked for in the text itself: as a double the number would round to
        // 9223372036854775808, and a wrong last digit would go unseen.
        QVERIFY(run.out.contains("\"postedLimit\": 9223372036854775807"));
        QCOMPARE(second["vehicles"].toDouble(), 1.2345678901234568e29);
        const QJsonObject none = surveys[2].toObject();
        for (const char* name : {"start", "end", "postedLimit"}) {
            // Each key has to be there with the value null. A missing key gives an undefined
            // value, for which isNull() is false.
            QVERIFY2(none[QLatin1String(name)].isNull(), name);
        }
        QCOMPARE(none["vehicles"].toInt(), 10);
    }

    // show --json: the stored texts as before, and beside them the same
    // fields typed.
    void showAsJsonTyped_data() { engineRows(); }
    void showAsJsonTyped() {
        USE_ENGINE();
        QCOMPARE(importFile(fixture("survey_example.svy")).status, 0);
        edit(database_, "Header", kFirst, {{"Location", oddLocation()}});
        // Month 13 and day 45: the stored text must be shown as it is, while its typed partner is
        // null.
        edit(database_, "Summary", kFirst, {{"Stop_Date", "13/45/03"}});
        const Run run = cli({"show", kFirst, "--json", "--db", database_});
        QCOMPARE(run.status, 0);
        const QJsonObject shown = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(sorted(shown.keys()), QStringList({"Header", "Summary", "typed"}));
        const QJsonObject typed = shown["typed"].toObject();
        // The typed part must have the same fields as the stored one, those that could not be read
        // included.
        for (const char* table : {"Header", "Summary"}) {
            QCOMPARE(typed[QLatin1String(table)].toObject().keys(),
                     shown[QLatin1String(table)].toObject().keys());
        }
        const QJsonObject header = typed["Header"].toObject();
        const QJsonObject summary = typed["Summary"].toObject();
        QCOMPARE(shown["Header"]["Violation_Alert"].toString(), "035");
        QCOMPARE(shown["Summary"]["Stop_Date"].toString(), "13/45/03");
        // Each pair is the value found and the value expected. "035" becomes the number 35, while
        // the location code stays the text it was. The stop time is still told although its date
        // is none. The total P1DT3H5M is one day, three hours and five minutes, from 22:15 on 14
        // March to 01:20 on 16 March.
        const QList<std::pair<QJsonValue, QJsonValue>> figures = {
            {header["Violation_Alert"], 35},
            {header["Blank_Speed"], 40},
            {header["Date"], "2003-03-14"},
            {header["Time"], "22:15"},
            {header["Location"], oddLocation()},
            {header["Location_Code"], shown["Header"]["Location_Code"]},
            {summary["Total_Vehicles"], 10},
            {summary["Averge_Over"], 40.7},
            {summary["Pace_Percent"], 60},
            {summary["Start_Date"], "2003-03-14"},
            {summary["Start_Time"], "22:15"},
            {summary["Stop_Time"], "01:20"},
            {summary["Stop_Date"], QJsonValue()},
            {summary["Total_Time"], "P1DT3H5M"},
        };
        for (const auto& [got, expected] : figures) {
            QCOMPARE(got, expected);
        }
    }

    // The completion run as bash runs it: the line's words in COMP_WORDS,
    // the function called, COMPREPLY read back.
    void completion_data() {
        // The last word is the one being completed; an empty one means the cursor stands after a
        // space. CLI, DB, "ODD", ESCAPED, 'SERVER' and a leading DIR/ are placeholders which the
        // test replaces. Rows that expect batch numbers start with CLI, the path of the built
        // program.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("commands") << QStringList{"vimbel-cli", ""} << commandWords();
        // The database named here need not exist, as command names do not depend on it.
        QTest::newRow("commands after --db") << QStringList{"vimbel-cli", "--db", "x.mdb", "re"}
                                             << QStringList{"report", "repair", "restore"};
        QTest::newRow("the program's options")
            << QStringList{"vimbel-cli", "--"} << QStringList{"--db", "--help", "--version"};
        for (const CommandRow& row : commandTable()) {
            if (row.name.startsWith(u'-')) {
                continue;
            }
            QStringList options{"--help"};
            for (const QCommandLineOption& option : row.options) {
                // The last of an option's names is the one expected after two dashes. --help is
                // added by hand, since it is expected for each command besides its own options.
                options << QStringLiteral("--") + option.names().constLast();
            }
            QTest::addRow("options of %s", qPrintable(row.name))
                << QStringList{"vimbel-cli", row.name, "--"} << options;
        }
        QTest::newRow("report kinds")
            << QStringList{"vimbel-cli", "report", kFirst, "--kind", ""} << batchReportNames();
        QTest::newRow("flow bins")
            << QStringList{"vimbel-cli", "flow", "--bins", ""} << QStringList{"15", "60"};
        QTest::newRow("study tables")
            << QStringList{"vimbel-cli", "stats", kFirst, "--csv", "--table", "d"}
            << QStringList{"dates", "directions"};
        QTest::newRow("every study table")
            << QStringList{"vimbel-cli", "stats", kFirst, "--csv", "--table", ""}
            << QStringList{"figures", "bins",   "hours", "dates", "directions",
                           "volume",  "peaks", "weekhours", "all"};
        // A real program and database are given, so batch numbers could be had, but they would be
        // wrong as the value of this option.
        QTest::newRow("a zone's hours it cannot know")
            << QStringList{"CLI", "--db", "DB", "stats", kFirst, "--zone-hours", ""}
            << QStringList{};
        QTest::newRow("a value it cannot know")
            << QStringList{"vimbel-cli", "import", "--location", ""} << QStringList{};
        QTest::newRow("standard output")
            << QStringList{"vimbel-cli", "report", "--pdf", "-"} << QStringList{"-"};
        // The test's folder also holds survey.txt, which begins with the same letter and must not
        // be offered. The name with a space has to come back as one entry.
        QTest::newRow("downloads and folders") << QStringList{"vimbel-cli", "import", "DIR/s"}
                                               << QStringList{"DIR/survey one.svy", "DIR/surveys"};
        QTest::newRow("batches") << QStringList{"CLI", "--db", "DB", "show", ""}
                                 << QStringList{kFirst, kSecond};
        QTest::newRow("batches by prefix, --db after the command")
            << QStringList{"CLI", "flow", "--db", "DB", "06"} << QStringList{kSecond};
        // Bash counts "=" among its word breaks, so --db=PATH arrives as three words. A batch
        // already on the line is offered again.
        QTest::newRow("batches, --db=PATH as bash cuts it")
            << QStringList{"CLI", "--db", "=", "DB", "compare", kFirst, ""}
            << QStringList{kFirst, kSecond};
        // COMP_WORDS holds words as they were typed, quotes and backslashes included, so the
        // completion has to undo them before it can open the path.
        QTest::newRow("batches, a quoted odd path")
            << QStringList{"CLI", "vehicles", "--db", "\"ODD\"", ""}
            << QStringList{kFirst, kSecond};
        QTest::newRow("batches, a path with backslashes")
            << QStringList{"CLI", "stats", "--db", "ESCAPED", "03"} << QStringList{kFirst};
        QTest::newRow("batches on the server")
            << QStringList{"CLI", "report", "--db", "'SERVER'", ""} << QStringList{kFirst, kSecond};
        // Failing to reach the database or the program must end in no offer at all; the test also
        // checks that nothing is written to standard error.
        QTest::newRow("no such database")
            << QStringList{"CLI", "--db", "/nonexistent/x.mdb", "show", ""} << QStringList{};
        QTest::newRow("no such program")
            << QStringList{"/nonexistent/vimbel-cli", "--db", "DB", "show", ""} << QStringList{};
    }
    void completion() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        if (bash.isEmpty()) {
            QSKIP("no bash here");
        }
        QTemporaryDir dir;
        // The space and the accent here, with the apostrophe in the file's name below, make a path
        // that breaks wherever it is left unquoted.
        const QString odd = dir.filePath(QStringLiteral("odd folder é"));
        QVERIFY(QDir().mkpath(odd));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("surveys"))));
        for (const char* name : {"survey one.svy", "survey.txt"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Asked before the placeholders are replaced, as the word is gone afterwards.
        const bool onServer = words.contains(QStringLiteral("'SERVER'"));
        if (onServer) {
            if (!server_->available()) {
                QSKIP(qPrintable(server_->whyNot()));
            }
            database_ = server_->surveyDatabase();
            storeBoth();
        } else if (words.contains(QStringLiteral("DB")) ||
                   words.contains(QStringLiteral("\"ODD\"")) ||
                   words.contains(QStringLiteral("ESCAPED"))) {
            database_ = odd + QStringLiteral("/county's.mdb");
            // Nothing has been stored in this row yet, so the copy is an empty database;
            // storeBoth() then fills it at its new path.
            QVERIFY(QFile::copy(folder_->databasePath(), database_));
            storeBoth();
        }
        // Each placeholder as the user would type it on the line.
        QString escaped;
        for (const QChar c : database_) {
            escaped += (c == u' ' || c == u'\'' || c == u'\\') ? QString(u'\\') + c : QString(c);
        }
        const QHash<QString, QString> typed = {
            {QStringLiteral("CLI"), QStringLiteral(VIMBEL_CLI)},
            {QStringLiteral("DB"), database_},
            {QStringLiteral("\"ODD\""), u'"' + database_ + u'"'},
            {QStringLiteral("ESCAPED"), escaped},
            {QStringLiteral("'SERVER'"), u'\'' + database_ + u'\''},
        };
        for (QString& word : words) {
            // These are replaced as whole words only. DIR is different, a prefix: dropping its
            // three letters keeps the slash, so DIR/s becomes the folder's path with /s.
            if (typed.contains(word)) {
                word = typed[word];
            } else if (word.startsWith(QStringLiteral("DIR/"))) {
                word = dir.path() + word.mid(3);
            }
        }
        for (QString& word : expected) {
            if (word.startsWith(QStringLiteral("DIR/"))) {
                word = dir.path() + word.mid(3);
            }
        }

        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        // The options keep the user's own bash settings out. After the script, "bash" is $0 and
        // the completion file $1; once that is sourced and shifted away, the words are what
        // remains. COMP_CWORD is the index of the last one: 1 for two words. Exit 3 means the file
        // could not be sourced, 4 that it set up no completion for vimbel-cli.
        shell.start(bash, QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                      QStringLiteral("-c"),
                                      QStringLiteral("source \"$1\" && shift || exit 3\n"
                                                     "complete -p vimbel-cli >/dev/null || exit 4\n"
                                                     "COMP_WORDS=(\"$@\")\n"
                                                     "COMP_CWORD=$(($# - 1))\n"
                                                     "_vimbel_cli\n"
                                                     "printf '%s\\n' \"${COMPREPLY[@]}\""),
                                      QStringLiteral("bash"), QStringLiteral(VIMBEL_COMPLETION)} +
                              words);
        QVERIFY(shell.waitForFinished(60000));
        // Checked before the exit code, so that a failing script shows its own message first.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
        QCOMPARE(shell.exitCode(), 0);
        QStringList offered = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
        // With nothing to offer, printf still prints one empty line, and the split leaves an empty
        // piece after the last line break.
        offered.removeAll(QString());
        // The order of the offers is left open, but one offered twice would fail.
        QCOMPARE(sorted(offered), sorted(expected));
    }

  private:
    // Imports into whatever database_ names at the moment. The trailer ends the batch number, so
    // the same file can be stored again under another letter. The caller checks the status.
    Run importFile(const QString& file, const char* trailer = "A") {
        return cli({"import", file, "--db", database_, "--location", "Elm Street", "--direction",
                    "South East", "--zone", "Parks & Rec", "--trailer", trailer});
    }

    // The example as kFirst, the two days as kSecond.
    void storeBoth() {
        QCOMPARE(importFile(fixture("survey_example.svy")).status, 0);
        QCOMPARE(importFile(fixture("survey_two_days.svy"), "B").status, 0);
    }

    // Asks the program itself, so it works for a file and for the server alike. Without any survey
    // the list is empty, not one empty string.
    QStringList storedBatches() {
        return QString::fromUtf8(cli({"list", "--db", database_}).out)
            .split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<testing::AppFolder> folder_;
    std::unique_ptr<testing::TestServer> server_;
    QString database_;  // the file in folder_, or a database on server_
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(CliConventionsTest)
#include "test_cli_conventions.moc"
