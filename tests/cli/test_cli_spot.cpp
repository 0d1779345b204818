// The spot speed commands as an operator runs them: two downloads imported
// by the real batch program, then "stats --json" and "compare --json" read
// back as a script would, and a filter that leaves nothing refused.
#include "../ui/app_folder.h"
#include "cli_run.h"
#include "pdf_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

using Run = vimbel::testing::CliRun;

Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

QString pdfText(const QString& path) {
    return vimbel::testing::pdfText(path, vimbel::testing::PdfReading::Layout);
}

QString fixture(const char* name) {
    return QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name);
}

}  // namespace

class CliSpotTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        folder_ = std::make_unique<vimbel::testing::AppFolder>();
        for (const auto& [file, trailer] :
             {std::pair{"survey_example.svy", "A"}, std::pair{"survey_small.svy", "B"}}) {
            const Run run = cli({"import", fixture(file), "--db", db(), "--location", "Elm Street",
                                 "--direction", "North", "--zone", "School", "--trailer", trailer});
            QCOMPARE(run.status, 0);
        }
    }
    void cleanup() { folder_.reset(); }

    void statsJson() {
        const Run run = cli({"stats", "031403-A", "--json", "--db", db()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonObject study = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(study["unit"].toString(), "MPH");
        QCOMPARE(study["postedLimit"].toInt(), 35);
        const QJsonObject all = study["all"].toObject();
        // 25 28 30 32 33 35 35 37 41 44: rank 0.85 x 9 = 7.65 -> 37 + 0.65 x 4.
        QCOMPARE(all["count"].toInt(), 10);
        QCOMPARE(all["mean"].toDouble(), 34.0);
        QCOMPARE(all["percentiles"].toObject()["p85"].toDouble(), 39.6);
        QCOMPARE(all["percentiles"].toObject()["p50"].toDouble(), 34.0);
        QCOMPARE(all["pace"].toObject()["low"].toInt(), 28);  // 28 to 37 holds 7
        QCOMPARE(all["pace"].toObject()["count"].toInt(), 7);
        QCOMPARE(all["overLimit"].toArray()[0].toObject()["percent"].toDouble(), 30.0);
        QCOMPARE(study["unknown"].toObject()["standardDeviation"].type(), QJsonValue::Null);
        QCOMPARE(study["busiestHour"].toObject()["start"].toString(), "2003-03-14T22:00");
        QCOMPARE(study["busiestHour"].toObject()["volume"].toInt(), 3);
        QCOMPARE(study["days"].toArray()[0].toObject()["date"].toString(), "2003-03-14");
        QCOMPARE(study["wholeDays"].toArray(), QJsonArray{"2003-03-15"});
        QCOMPARE(study["averageDailyVolume"].toDouble(), 5.0);
        QCOMPARE(study["hours"].toArray().size(), 24);
    }

    void filtersAreCountedAndShown() {
        const Run run = cli({"stats", "031403-A", "--json", "--db", db(), "--direction", "+",
                             "--from", "2003-03-14T22:18", "--min-speed", "34"});
        QCOMPARE(run.status, 0);
        const QJsonObject study = QJsonDocument::fromJson(run.out).object();
        const QJsonObject out = study["leftOut"].toObject();
        QCOMPARE(out["outsideWindow"].toInt(), 2);   // 22:15 and 22:17
        QCOMPARE(out["otherDirection"].toInt(), 3);  // two "-" and one "?"
        QCOMPARE(out["belowMinimum"].toInt(), 2);    // 30 and 33
        QCOMPARE(study["kept"].toInt(), 3);          // 35, 41, 44
        QCOMPARE(study["filters"].toObject()["from"].toString(), "2003-03-14T22:18");
    }

    void compareJson() {
        const Run run = cli({"compare", "031403-A", "062103-B", "--json", "--db", db()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonObject comparison = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(comparison["studies"].toArray().size(), 2);
        const QJsonObject change = comparison["changes"].toArray()[0].toObject();
        QCOMPARE(change["batch"].toString(), "062103-B");
        QCOMPARE(change["against"].toString(), "031403-A");
        const QJsonObject t = change["meanTest"].toObject();
        QVERIFY(t["pValue"].isDouble() && t["pValue"].toDouble() > 0.05);
        QCOMPARE(t["significant"].toBool(), false);
        QVERIFY(t["degreesOfFreedom"].toDouble() > 1);
        QVERIFY(change["overLimitTest"].toObject()["z"].isDouble());
    }

    // The printed study and the printed comparison, filed by the batch
    // program and read back from the PDF as a council's clerk would.
    void studyAndComparisonPdfs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("study") << QStringList{"report", "031403-A", "--kind", "spotspeed"}
                               << "3 page(s)"
                               << QStringList{
                                      "Spot Speed Study",
                                      "Batch Number: 031403-A",
                                      "Location: Elm Street",
                                      "Posted Speed Limit: 35 MPH",
                                      "Approaching",
                                      "Receding",
                                      "85th percentile",
                                      "39.6",
                                      "Speeds by Date",
                                      "2003-03-15",
                                      "page 1 of 3",
                                      "page 3 of 3",
                                      "Spot Speed Study, Batch 031403-A, Elm Street (continued)"};
        QTest::newRow("comparison") << QStringList{"compare", "031403-A", "062103-B"} << "1 page(s)"
                                    << QStringList{"Spot Speed Comparison",
                                                   "Before 031403-A: Elm Street",
                                                   "After 062103-B: Elm Street",
                                                   "Change in mean",
                                                   "Welch t",
                                                   "significant at 95 %"};
    }
    void studyAndComparisonPdfs() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, pages);
        QFETCH(QStringList, texts);
        const QString pdf = folder_->filePath(QStringLiteral("out.pdf"));
        const Run run = cli(arguments + QStringList{"--pdf", pdf, "--db", db()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(pages.toUtf8()), run.out.constData());
        const QString text = pdfText(pdf);
        for (const QString& expected : texts) {
            QVERIFY2(text.contains(expected),
                     qPrintable(expected + QStringLiteral(" in:\n") + text));
        }
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::newRow("nothing passes") << QStringList{"stats", "031403-A", "--min-speed", "90"}
                                        << "No vehicle passes the filters." << 1;
        QTest::newRow("nothing passes in one of two")
            << QStringList{"compare", "031403-A", "062103-B", "--to", "2003-03-14"}
            << "No vehicle passes the filters." << 1;
        QTest::newRow("comparison PDF without a name")
            << QStringList{"compare", "031403-A", "062103-B", "--pdf", ""}
            << "name the PDF file with --pdf" << 1;
        QTest::newRow("one batch to compare")
            << QStringList{"compare", "031403-A"} << "name two or more batch numbers" << 64;
        QTest::newRow("unknown batch") << QStringList{"compare", "031403-A", "999999-Z"}
                                       << "no survey is stored under the batch number" << 1;
        QTest::newRow("bad minute") << QStringList{"stats", "031403-A", "--from", "2003-03-14 22"}
                                    << "--from must be a date and time" << 1;
        QTest::newRow("bad bins") << QStringList{"stats", "031403-A", "--bins", "3"}
                                  << "--bins must be 1, 2, 5 or 10" << 1;
        QTest::newRow("huge speed")
            << QStringList{"stats", "031403-A", "--max-speed", "99999999999999999999"}
            << "--max-speed must be a whole speed" << 1;
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(int, status);
        const Run run = cli(arguments + QStringList{"--db", db()});
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
        QCOMPARE(run.out, QByteArray());
    }

  private:
    QString db() const { return folder_->databasePath(); }
    std::unique_ptr<vimbel::testing::AppFolder> folder_;
};

QTEST_GUILESS_MAIN(CliSpotTest)
#include "test_cli_spot.moc"
