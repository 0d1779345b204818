// "history" and "program" as an operator runs them, on a database holding a
// few small surveys at two sites: the text, JSON, CSV, PDF and workbook
// outputs read back as a script, pdftotext and a spreadsheet reader would,
// and the lines refused with their status.
#include "../sites/site_surveys.h"
#include "cli_run.h"
#include "pdf_text.h"
#include "store/schema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

using Run = testing::CliRun;

// The workbook as openpyxl reads it: its sheets.
QJsonArray readWorkbook(const QString& path) {
    // The interpreter and the reading script come from compile-time macros, so the build decides
    // which Python is run. The script gets the workbook's path as its one argument and answers in
    // JSON on standard output.
    QProcess reader;
    reader.start(QStringLiteral(VIMBEL_PYTHON), {QStringLiteral(VIMBEL_READ_WORKBOOK), path});
    // waitForFinished counts in milliseconds, so the reader has two minutes; it also returns false
    // when the process never started. Either way the reader's error text goes to the test log and
    // the caller gets an empty array, which then fails its check on the number of sheets.
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput())
        .object()
        .value(QStringLiteral("sheets"))
        .toArray();
}

}  // namespace

// One database, filled once in initTestCase, serves every slot. The expected totals hold only
// while no slot stores, changes or deletes a survey in it, so a test that writes needs a database
// of its own.
class CliHistoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set in initTestCase. The file name holds spaces and an apostrophe, so each run also shows
    // that such a path reaches the database unharmed.
    QString db_;

    // Takes the arguments by value, because it appends the database to them. A line such as
    // {"history"} is therefore run as "history --db PATH", and a refusal of it is about the
    // missing site, not about a missing database.
    Run cli(QStringList arguments) {
        arguments << QStringLiteral("--db") << db_;
        return testing::runCli(arguments);
    }

  private slots:
    void initTestCase() {
        // The order matters: the path first, then the empty tables, then an open handle to store
        // the surveys through. The handle goes at the end of this function, before a command opens
        // the same file.
        db_ = dir_.filePath(QStringLiteral("the agency's surveys.mdb"));
        createEmptyDatabase(db_);
        Database db = Database::open(db_);
        testing::storeSurveys(db);
    }

    void historyJson() {
        const Run run = cli({"history", "Maple Avenue", "--json", "--compare", "first-latest"});
        // The error text is compared before the status, so that a failing run shows its message in
        // the test log and not just a number.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o["site"]["name"].toString(), "Maple Avenue");
        QCOMPARE(o["site"]["posted_limit"].toInt(), 30);
        const QJsonArray surveys = o["surveys"].toArray();
        QCOMPARE(surveys.size(), 3);
        const QJsonObject first = surveys[0].toObject();
        QCOMPARE(first["batch"].toString(), "MA-1");
        QCOMPARE(first["first_day"].toString(), "2024-03-01");
        QCOMPARE(first["last_day"].toString(), "2024-03-02");
        QCOMPARE(first["days"].toInt(), 2);
        QCOMPARE(first["vehicles"].toInt(), 6);
        // A JSON number is wanted here, neither null nor a formatted string; the value itself is
        // left open.
        QVERIFY(first["mean_speed"].isDouble());
        // Three of the six vehicles are over the posted limit of 30: 3 / 6 = 50 %.
        QCOMPARE(first["over_limit_percent"].toDouble(), 50.0);
        QCOMPARE(surveys[2]["days"].toInt(), 3);
        const QJsonObject c = o["comparison"].toObject();
        QCOMPARE(c["kind"].toString(), "first-latest");
        QCOMPARE(c["limit"].toInt(), 30);
        QCOMPARE(c["limit_given"].toBool(), true);
        QVERIFY(c["warnings"].isArray());
        // "first-latest" takes the two ends of the site's history, MA-1 and MA-3, and passes over
        // MA-2 between them. Two studies give one change.
        QCOMPARE(c["studies"][0]["batch"].toString(), "MA-1");
        QCOMPARE(c["studies"][1]["batch"].toString(), "MA-3");
        QCOMPARE(c["changes"].toArray().size(), 1);
    }

    void historyTextWithTreatment() {
        // The site is typed in lower case and still found, while the heading shows the stored
        // spelling. With the treatment on 2024-05-10, MA-2 is the survey after it and MA-1 the one
        // before.
        const Run run = cli({"history", "maple avenue", "--treatment", "2024-05-10"});
        QCOMPARE(run.status, 0);
        const QString text = run.outText();
        QVERIFY2(text.startsWith("Site: Maple Avenue\n3 survey(s)"), qPrintable(text));
        QVERIFY(text.contains("Compare Before and After\nMA-2 against MA-1\n"));
        // MA-3 takes no part in this comparison, so its place in the text is in the list of
        // surveys, which has to come before the comparison.
        QVERIFY(text.indexOf("MA-3") < text.indexOf("Compare Before and After"));
    }

    void programCsvAndJson() {
        const Run csv = cli({"program", "--from", "2024-01-01", "--to", "2024-12-31", "--csv"});
        QCOMPARE(csv.status, 0);
        const QList<QByteArray> lines = csv.out.split('\n');
        // Only the leading columns are fixed here, in name and order; the rest of the header may
        // grow without breaking this line.
        QVERIFY(lines[0].startsWith("rank,site,batch,first_day,last_day,days,vehicles,"));
        QVERIFY2(lines[1].startsWith("1,Elm Street,ELM-1,2024-04-01,2024-04-01,1,4,"),
                 lines[1].constData());
        QCOMPARE(lines.size(), 7);  // header, five rows, the last row's end
        // Naming both sites leaves out a survey that the whole period includes: 4 surveys with 22
        // vehicles, 9 of them over the limit, against 5 with 24 and 10 in the PDF and the
        // workbook. The remaining survey thus has 2 vehicles, one over the limit.
        const Run json = cli({"program", "--from", "2024-01-01", "--to", "2024-12-31", "--site",
                              "Maple Avenue", "--site", "Elm Street", "--json"});
        QCOMPARE(json.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(o["from"].toString(), "2024-01-01");
        QCOMPARE(o["totals"]["sites"].toInt(), 2);
        QCOMPARE(o["totals"]["surveys"].toInt(), 4);
        QCOMPARE(o["totals"]["vehicles"].toInt(), 22);
        QCOMPARE(o["totals"]["over_limit"].toInt(), 9);
        // Ranks count from 1 while the array counts from 0, so index 3 is the last of the four
        // rows.
        QCOMPARE(o["surveys"][0]["rank"].toInt(), 1);
        QCOMPARE(o["surveys"][3]["batch"].toString(), "MA-2");
    }

    // Each row is a command line, its status and its whole message. Status 64 marks a line that
    // lacks an argument or gives too many outputs; status 1 marks one that is complete but has a
    // value or a site the command cannot work with, such as "soon" for a date.
    void refused_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown site") << QStringList{"history", "Oak Lane"} << 1
                                      << "history: there is no site named \"Oak Lane\"";
        QTest::newRow("unknown site in the program")
            << QStringList{"program", "--from", "2024-01-01", "--to", "2024-12-31", "--site",
                           "Oak Lane"}
            << 1 << "program: there is no site named \"Oak Lane\"";
        // Elm Street has a single survey: the two sites hold four together and three of them are
        // Maple Avenue's.
        QTest::newRow("no two surveys")
            << QStringList{"history", "Elm Street", "--compare", "first-latest"} << 1
            << "history: the site \"Elm Street\" has no two surveys with vehicles to compare";
        // Maple Avenue's first survey begins on 2024-03-01, so a treatment on 2024-01-01 has
        // nothing before it.
        QTest::newRow("nothing before the treatment")
            << QStringList{"history", "Maple Avenue", "--treatment", "2024-01-01"} << 1
            << "history: the site \"Maple Avenue\" has no survey with vehicles finished before "
               "2024-01-01";
        QTest::newRow("no date") << QStringList{"history", "Maple Avenue", "--treatment", "soon"}
                                 << 1 << "history: --treatment must be a date as 2024-06-30";
        QTest::newRow("no period") << QStringList{"program", "--from", "2024-01-01"} << 64
                                   << "program: give the period with --from DATE --to DATE";
        QTest::newRow("period backwards")
            << QStringList{"program", "--from", "2024-12-31", "--to", "2024-01-01"} << 1
            << "program: --from 2024-12-31 is after --to 2024-01-01";
        QTest::newRow("two outputs")
            << QStringList{"program", "--from", "2024-01-01", "--to", "2024-12-31", "--json",
                           "--csv"}
            << 64 << "program: give one of --json, --csv, --pdf and --xlsx";
        QTest::newRow("no site") << QStringList{"history"} << 64 << "history: name the site";
    }
    void refused() {
        QFETCH(QStringList, line);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = cli(line);
        QCOMPARE(run.status, status);
        // The whole of standard error is compared, not a part of it, so an extra warning or a
        // second line fails the test too.
        QCOMPARE(run.err.trimmed(), QStringLiteral("vimbel-cli: ") + message);
        // A refused line prints nothing on standard output, so a script reading it never takes a
        // fragment for a result.
        QVERIFY(run.out.isEmpty());
    }

    void programPdfWithSitePages() {
        // The name has spaces and a dash outside ASCII; it must come through the arguments, name
        // the file written, and be repeated at the start of the output.
        const QString pdf = dir_.filePath(QStringLiteral("program 2024 — council.pdf"));
        const Run run = cli({"program", "--from", "2024-01-01", "--to", "2024-12-31", "--pdf", pdf,
                             "--site-pages"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QVERIFY(run.outText().startsWith(pdf + QStringLiteral(": ")));
        const QString text = testing::pdfText(pdf, testing::PdfReading::Layout);
        QVERIFY2(text.contains("Program Summary"), qPrintable(text));
        QVERIFY(text.contains("2024-01-01 to 2024-12-31"));
        QVERIFY(text.contains("Sites: 2"));
        QVERIFY(text.contains("Surveys: 5"));
        QVERIFY(text.contains("Vehicles: 24"));
        // 10 of 24 vehicles is 41.67 %, shown with one decimal as 41.7 %.
        QVERIFY(text.contains("Share over the limit: 41.7 % (10 vehicles)"));
        QVERIFY(text.indexOf("ELM-1") < text.indexOf("MA-2"));
        // A page of its own for each site, after the summary.
        QCOMPARE(text.count("Site History"), 2);
        QVERIFY(text.indexOf("Site: Elm Street") < text.indexOf("Site: Maple Avenue"));
    }

    void historyPdfToStandardOutput() {
        const QString pdf = dir_.filePath(QStringLiteral("history.pdf"));
        // "--pdf -" sends the document to standard output, so runCli is called directly with a
        // file as its second argument, and that file is read back below.
        const Run run = testing::runCli({"history", "Maple Avenue", "--pdf", "-", "--treatment",
                                         "2024-05-12", "--db", db_},
                                        pdf);
        QCOMPARE(run.status, 0);
        const QString text = testing::pdfText(pdf, testing::PdfReading::Layout);
        QVERIFY2(text.contains("Site History"), qPrintable(text));
        QVERIFY(text.contains("Posted limit: 30"));
        QVERIFY(text.contains("Trend by Survey Date"));
        QVERIFY(text.contains("85th percentile (MPH), scale left"));
        QVERIFY(text.contains("Compare Before and After"));
        // Two days after the date used for the text output, the pair moves on: MA-2 now counts as
        // before the treatment and MA-3 as after it.
        QVERIFY(text.contains("MA-3 against MA-2"));
    }

    void workbooks() {
        const QString book = dir_.filePath(QStringLiteral("program.xlsx"));
        const Run run = cli({"program", "--from", "2024-01-01", "--to", "2024-12-31", "--xlsx",
                             book});
        QCOMPARE(run.status, 0);
        const QJsonArray sheets = readWorkbook(book);
        QCOMPARE(sheets.size(), 2);
        const QJsonObject rows = sheets[0].toObject();
        QCOMPARE(rows["name"].toString(), "Program Summary");
        // The header row is counted: five surveys and one header make 6, as the three surveys of
        // Maple Avenue make 4 below.
        QCOMPARE(rows["rows"].toInt(), 6);
        // Freezing at A2 keeps row 1, the column names, in view while the rows scroll.
        QCOMPARE(rows["freeze"].toString(), "A2");
        // The list must hold this one kind and no other, so a single date written as text among
        // real dates would fail.
        QCOMPARE(rows["kinds"]["first_day"].toArray(), QJsonArray{"datetime"});
        QCOMPARE(rows["kinds"]["vehicles"].toArray(), QJsonArray{"int"});
        // A column of another name would give an empty list, whose first element reads as an empty
        // string; this line thus checks that the column is there with its unit and holds
        // something, without fixing the kind.
        QCOMPARE(rows["kinds"]["p85_speed (MPH)"].toArray().first().toString().isEmpty(), false);
        QCOMPARE(rows["sums"]["vehicles"].toInt(), 24);
        QCOMPARE(rows["first"][2].toString(), "ELM-1");
        const QJsonObject totals = sheets[1].toObject();
        QCOMPARE(totals["name"].toString(), "Totals");
        QCOMPARE(totals["sums"]["over_limit"].toInt(), 10);

        const QString history = dir_.filePath(QStringLiteral("Maple Avenue.xlsx"));
        QCOMPARE(cli({"history", "Maple Avenue", "--xlsx", history}).status, 0);
        const QJsonArray historySheets = readWorkbook(history);
        QCOMPARE(historySheets.size(), 1);
        QCOMPARE(historySheets[0]["name"].toString(), "Site History");
        QCOMPARE(historySheets[0]["rows"].toInt(), 4);
        QCOMPARE(historySheets[0]["last"][1].toString(), "MA-3");
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CliHistoryTest)
#include "test_cli_history.moc"
