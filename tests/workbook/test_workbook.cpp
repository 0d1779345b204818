// The Excel workbook of stored surveys, read back by a spreadsheet reader
// (openpyxl, run as a process): its sheets and their names, typed cells,
// counts that agree with the survey, frozen header rows; several surveys in
// one workbook, the vehicles over several sheets, a failure that leaves
// nothing behind; and vimbel-cli export as an operator runs it.
#include "cli_run.h"
#include "database_faults.h"
#include "file_bytes.h"
#include "files/durable_file.h"
#include "store/database.h"
#include "workbook/survey_workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

const QString kBatch = QStringLiteral("062103-A");
constexpr qint64 kVehicles = 1490;  // survey_two_days.svy
const QStringList kSheetWords = {"Survey", "Figures", "Bins",       "Hours",
                                 "Dates",  "Volume",  "Peaks",      "Week hours",
                                 "Flow 15 min", "Flow 60 min", "Vehicles"};

// What the reader makes of the workbook: its sheets in order.
QJsonArray readBack(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(VIMBEL_PYTHON),
                 {QStringLiteral(VIMBEL_READ_WORKBOOK), path});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput())
        .object()
        .value(QStringLiteral("sheets"))
        .toArray();
}

QJsonObject sheetNamed(const QJsonArray& sheets, const QString& name) {
    for (const QJsonValue& sheet : sheets) {
        if (sheet[QStringLiteral("name")].toString() == name) {
            return sheet.toObject();
        }
    }
    return {};
}

QStringList namesOf(const QJsonArray& sheets) {
    QStringList names;
    for (const QJsonValue& sheet : sheets) {
        names << sheet[QStringLiteral("name")].toString();
    }
    return names;
}

QStringList kindsUnder(const QJsonObject& sheet, const QString& caption) {
    QStringList kinds;
    for (const QJsonValue& kind : sheet[QStringLiteral("kinds")][caption].toArray()) {
        kinds << kind.toString();
    }
    return kinds;
}

double sumUnder(const QJsonObject& sheet, const QString& caption) {
    return sheet[QStringLiteral("sums")][caption].toDouble();
}

// The survey stored under a batch number of its own (and, given, a
// location): the rows of the imported survey copied over to it.
void storeAs(const QString& db, const QString& batch, const QString& location = {}) {
    Database d = Database::open(db);
    for (const char* table : {"Header", "Summary", "Veh_Data"}) {
        const QString name = QLatin1String(table);
        d.exec(QStringLiteral("CREATE TEMP TABLE copied AS SELECT * FROM \"%1\" WHERE "
                              "Batch_Number = '%2'")
                   .arg(name, kBatch));
        Statement rename(d, QStringLiteral("UPDATE copied SET Batch_Number = ?1"));
        rename.bind(1, batch).run();
        d.exec(QStringLiteral("INSERT INTO \"%1\" SELECT * FROM copied").arg(name));
        d.exec(QStringLiteral("DROP TABLE copied"));
    }
    if (!location.isEmpty()) {
        Statement q(d, QStringLiteral("UPDATE Header SET Location = ?2 WHERE Batch_Number = ?1"));
        q.bind(1, batch).bind(2, location).run();
    }
}

}  // namespace

class WorkbookTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    QString db_;

    QString path(const QString& name) const { return dir_.filePath(name); }

  private slots:
    void initTestCase() {
        db_ = path(QStringLiteral("vimbel.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"), db_));
        QFile::setPermissions(db_, QFile::ReadOwner | QFile::WriteOwner);
        const CliRun imported =
            runCli({"import", VIMBEL_FIXTURES "/survey_two_days.svy", "--location", "Elm Street",
                    "--direction", "North", "--zone", "School", "--db", db_});
        QCOMPARE(imported.status, 0);
    }

    // One survey: its sheets in order, each header row frozen; numbers and
    // dates typed; the vehicles, the flow totals and the Summary agree.
    void oneSurvey() {
        const QString out = path(QStringLiteral("one survey.xlsx"));
        const CliRun run = runCli({"export", kBatch, "--xlsx", out, "--db", db_});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonArray sheets = readBack(out);
        QStringList expected;
        for (const QString& words : kSheetWords) {
            expected << kBatch + u' ' + words;
        }
        QCOMPARE(namesOf(sheets), expected);
        for (const QJsonValue& sheet : sheets) {
            QCOMPARE(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
        }

        const QJsonObject vehicles = sheetNamed(sheets, kBatch + QStringLiteral(" Vehicles"));
        QCOMPARE(vehicles[QStringLiteral("rows")].toInt(), kVehicles + 1);
        QCOMPARE(kindsUnder(vehicles, "date_time"), QStringList{"datetime"});
        QCOMPARE(kindsUnder(vehicles, "speed (MPH)"), QStringList{"int"});
        // The sheet set is the batch's and the speed's caption carries the
        // unit; the time the vehicle passed says its offset.
        QCOMPARE(vehicles[QStringLiteral("header")].toArray().toVariantList(),
                 QVariantList({"date_time", "direction", "speed (MPH)"}));
        QCOMPARE(vehicles[QStringLiteral("first")].toArray().at(0).toString(),
                 QStringLiteral("2003-06-21T14:06:15"));
        for (const QString& flow : {QStringLiteral(" Flow 15 min"), QStringLiteral(" Flow 60 min")}) {
            const QJsonObject bins = sheetNamed(sheets, kBatch + flow);
            QCOMPARE(kindsUnder(bins, "bin_start"), QStringList{"datetime"});
            QCOMPARE(sumUnder(bins, "total"), double(kVehicles));
            QCOMPARE(sumUnder(bins, "approaching") + sumUnder(bins, "receding") +
                         sumUnder(bins, "unknown"),
                     double(kVehicles));
            QVERIFY(kindsUnder(bins, "mean_speed (MPH)").contains("float"));
        }
        const QJsonObject dates = sheetNamed(sheets, kBatch + QStringLiteral(" Dates"));
        QCOMPARE(kindsUnder(dates, "date"), QStringList{"datetime"});
        QCOMPARE(sumUnder(dates, "vehicles"), double(kVehicles));
        QCOMPARE(sumUnder(sheetNamed(sheets, kBatch + QStringLiteral(" Hours")), "vehicles"),
                 double(kVehicles));
        // The hours of the week hold every vehicle; Sunday 22 June is the one
        // whole day, its volume the averages' too; its peaks' starts are times.
        const QJsonObject week = sheetNamed(sheets, kBatch + QStringLiteral(" Week hours"));
        QCOMPARE(week[QStringLiteral("rows")].toInt(), 1 + 168);
        QCOMPARE(sumUnder(week, "vehicles"), double(kVehicles));
        QVERIFY(kindsUnder(week, "mean_speed (MPH)").contains("float"));
        QCOMPARE(kindsUnder(week, "weekday"), QStringList{"str"});
        const QJsonObject volume = sheetNamed(sheets, kBatch + QStringLiteral(" Volume"));
        QCOMPARE(volume[QStringLiteral("rows")].toInt(), 1 + 1 + 2);
        QCOMPARE(volume[QStringLiteral("first")].toArray().at(5).toInt(), 722);
        QCOMPARE(sumUnder(volume, "volume"), 3 * 722.0);
        const QJsonObject peaks = sheetNamed(sheets, kBatch + QStringLiteral(" Peaks"));
        QCOMPARE(peaks[QStringLiteral("rows")].toInt(), 1 + 2);
        QCOMPARE(kindsUnder(peaks, "start"), QStringList{"time"});
        QCOMPARE(kindsUnder(peaks, "date"), QStringList{"datetime"});
        QCOMPARE(kindsUnder(peaks, "peak_hour_factor"), QStringList{"float"});

        // The survey's fields typed by what they hold, the stored text beside.
        const QJsonObject survey = sheetNamed(sheets, kBatch + QStringLiteral(" Survey"));
        QCOMPARE(kindsUnder(survey, "value"),
                 (QStringList{"str", "datetime", "time", "int", "float"}));
        QCOMPARE(survey[QStringLiteral("rows")].toInt(), 1 + 12 + 28);
        // Every column sized for what it holds, the vehicles' date and time too.
        QVERIFY(survey[QStringLiteral("widths")][QStringLiteral("B")].toDouble() >= 15);
        QVERIFY(vehicles[QStringLiteral("widths")][QStringLiteral("A")].toDouble() >= 19);
    }

    // Several surveys in one workbook, a set of sheets for each; a batch
    // number a sheet name cannot hold as it stands still gives valid names,
    // none alike, and a location of odd characters comes back as it was.
    void severalSurveys_data() {
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<QString>("location");
        QTest::newRow("two plain") << QStringList{"062103-B"} << QString();
        QTest::newRow("characters a sheet name refuses")
            << QStringList{"'06/21:03*?[A]\\'"} << QStringLiteral("Elm & <Main> \"St\" ü ✓");
        QTest::newRow("long, alike in their first characters")
            << QStringList{"062103-A-0123456789-0123456789-x", "062103-A-0123456789-0123456789-y"}
            << QStringLiteral("Ünïcode street, 東京");
        QTest::newRow("alike but for case") << QStringList{"062103-a"} << QString();
    }
    void severalSurveys() {
        QFETCH(QStringList, batches);
        QFETCH(QString, location);
        QTemporaryDir copy;
        const QString db = copy.filePath(QStringLiteral("copy.mdb"));
        QVERIFY(QFile::copy(db_, db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        for (const QString& batch : batches) {
            storeAs(db, batch, location);
        }
        const QString out = copy.filePath(QStringLiteral("sev\u00e9ral.xlsx"));
        const CliRun run =
            runCli(QStringList{"export", kBatch} + batches + QStringList{"--xlsx", out, "--db", db});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonArray sheets = readBack(out);
        QCOMPARE(sheets.size(), kSheetWords.size() * (1 + batches.size()));
        QStringList seen;
        for (const QString& name : namesOf(sheets)) {
            QVERIFY2(name.size() <= 31, qPrintable(name));
            QVERIFY2(!name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))),
                     qPrintable(name));
            QVERIFY(!name.startsWith(u'\'') && !name.endsWith(u'\''));
            QVERIFY2(!seen.contains(name, Qt::CaseInsensitive), qPrintable(name));
            seen << name;
        }
        // Each survey's sheets in a set of their own, in the order asked.
        const QStringList labels = workbookSheetPrefixes(QStringList{kBatch} + batches);
        const QJsonValue firstVehicle =
            sheetNamed(sheets, labels[0] + QStringLiteral(" Vehicles"))[QStringLiteral("first")];
        for (qsizetype i = 0; i <= batches.size(); ++i) {
            const QJsonObject vehicles =
                sheets.at(i * kSheetWords.size() + kSheetWords.size() - 1).toObject();
            QCOMPARE(vehicles[QStringLiteral("name")].toString(),
                     labels[i] + QStringLiteral(" Vehicles"));
            QCOMPARE(vehicles[QStringLiteral("rows")].toInt(), kVehicles + 1);
            // Each batch holds a copy of the one survey.
            QCOMPARE(vehicles[QStringLiteral("first")], firstVehicle);
        }
        if (!location.isEmpty()) {
            const QJsonObject survey = sheets.at(kSheetWords.size()).toObject();
            QCOMPARE(survey[QStringLiteral("name")].toString(), labels[1] + QStringLiteral(" Survey"));
            const CliRun shown = runCli({"show", batches[0], "--db", db});
            QVERIFY(shown.outText().contains(QStringLiteral("Location: ") + location));
        }
    }

    // Past a sheet's rows the vehicles go on in the next sheet, under the
    // same header row, none lost and none twice, in order.
    void vehiclesOverSheets() {
        WorkbookRequest request;
        request.batches = {kBatch};
        request.vehicleRowsPerSheet = 600;
        const QString out = path(QStringLiteral("split.xlsx"));
        const Database db = Database::open(db_);
        QVERIFY(writeSurveyWorkbook(db, request, out).ok);
        const QJsonArray sheets = readBack(out);
        const QJsonObject one = sheetNamed(sheets, kBatch + QStringLiteral(" Vehicles"));
        const QJsonObject two = sheetNamed(sheets, kBatch + QStringLiteral(" Vehicles 2"));
        const QJsonObject three = sheetNamed(sheets, kBatch + QStringLiteral(" Vehicles 3"));
        QCOMPARE(one[QStringLiteral("rows")].toInt(), 601);
        QCOMPARE(two[QStringLiteral("rows")].toInt(), 601);
        QCOMPARE(three[QStringLiteral("rows")].toInt(), int(kVehicles - 1200 + 1));
        QVERIFY(sheetNamed(sheets, kBatch + QStringLiteral(" Vehicles 4")).isEmpty());
        for (const QJsonObject& sheet : {one, two, three}) {
            QCOMPARE(sheet[QStringLiteral("header")], one[QStringLiteral("header")]);
            QCOMPARE(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
        }
        QVERIFY(one[QStringLiteral("last")].toArray().at(0).toString() <=
                two[QStringLiteral("first")].toArray().at(0).toString());
        QCOMPARE(sumUnder(one, "speed (MPH)") + sumUnder(two, "speed (MPH)") +
                     sumUnder(three, "speed (MPH)"),
                 sumUnder(sheetNamed(readBack(path(QStringLiteral("one survey.xlsx"))),
                                     kBatch + QStringLiteral(" Vehicles")),
                          "speed (MPH)"));
    }

    // A workbook that cannot be written whole is not written at all: the
    // file there before stays as it was, nothing is left beside it, and the
    // reason is told.
    void failureLeavesNothing_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << "read-only" << "Read-only file system";
        QTest::newRow("full disk") << "full" << "No space left on device";
        QTest::newRow("full working folder") << "full working" << "No space left on device";
    }
    void failureLeavesNothing() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        if (!kPrivateMounts) {
            QSKIP(kNoPrivateMounts);
        }
        QTemporaryDir folder;
        QTemporaryDir working;
        const QString out = folder.filePath(QStringLiteral("survey.xlsx"));
        const QByteArray before("the workbook of last week");
        QVERIFY(writeFileDurably(out, before).ok);
        Mounted mount;
        WorkbookRequest request;
        request.batches = {kBatch};
        if (where == QLatin1String("read-only")) {
            QVERIFY(mount.readOnly(folder.path()));
        } else if (where == QLatin1String("full")) {
            // Room for the working file's first pieces, not for the whole.
            QVERIFY(mount.tmpfs(folder.path(), 48 * 1024));
            QVERIFY(writeFileDurably(out, before).ok);
        } else {
            QVERIFY(mount.tmpfs(working.path(), 64 * 1024));
            request.tempFolder = working.path();
        }
        const QStringList there = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const Database db = Database::open(db_);
        const Outcome written = writeSurveyWorkbook(db, request, out);
        QVERIFY(!written.ok);
        QVERIFY2(written.why.contains(reason), qPrintable(written.why));
        QCOMPARE(bytesOf(out), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), there);
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                QDir::Hidden),
                 QStringList());
    }

    // vimbel-cli export as the rest of the program: - for standard output,
    // 64 for a wrong line, 1 for an unknown batch, 2 for a failure.
    void batchProgram_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("to a file") << QStringList{"export", kBatch, "--xlsx", "OUT"} << 0
                                   << "OUT: 1 survey(s)";
        QTest::newRow("to standard output")
            << QStringList{"export", kBatch, "--xlsx", "-"} << 0 << "";
        QTest::newRow("no --xlsx") << QStringList{"export", kBatch} << 64 << "--xlsx";
        QTest::newRow("no batch") << QStringList{"export", "--xlsx", "OUT"} << 64
                                  << "name one or more batch numbers";
        QTest::newRow("--xlsx without its value") << QStringList{"export", kBatch, "--xlsx"} << 64
                                                  << "--xlsx";
        QTest::newRow("an empty --xlsx") << QStringList{"export", kBatch, "--xlsx", ""} << 1
                                         << "--xlsx";
        QTest::newRow("an unknown batch")
            << QStringList{"export", kBatch, "999999-Z", "--xlsx", "OUT"} << 1 << "999999-Z";
        QTest::newRow("a folder that is not there")
            << QStringList{"export", kBatch, "--xlsx", "NOWHERE/survey.xlsx"} << 2
            << "could not be written";
    }
    void batchProgram() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString out = path(QStringLiteral("cli ü.xlsx"));
        QFile::remove(out);
        arguments.replaceInStrings(QStringLiteral("OUT"), out);
        arguments.replaceInStrings(QStringLiteral("NOWHERE"), path(QStringLiteral("nowhere")));
        said.replace(QStringLiteral("OUT"), out);
        const bool toStandardOutput = arguments.contains(QStringLiteral("-"));
        const QString stdoutFile = path(QStringLiteral("stdout.xlsx"));
        const CliRun run = runCli(QStringList{"--db", db_} + arguments,
                                  toStandardOutput ? stdoutFile : QString());
        QCOMPARE(run.status, status);
        QVERIFY2((status == 0 ? run.outText() : run.err).contains(said), qPrintable(run.err));
        if (status != 0) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        const QJsonArray sheets = readBack(toStandardOutput ? stdoutFile : out);
        QCOMPARE(sheetNamed(sheets, kBatch + QStringLiteral(" Vehicles"))[QStringLiteral("rows")]
                     .toInt(),
                 kVehicles + 1);
    }
};

QTEST_GUILESS_MAIN(WorkbookTest)
#include "test_workbook.moc"
