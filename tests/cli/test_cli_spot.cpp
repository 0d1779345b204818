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
#include <cmath>
#include <string>

namespace {

using Run = vimbel::testing::CliRun;

// Every test goes through this call. The result's err is text and its out is raw bytes, so
// expected output has to be turned into UTF-8 before it is looked for in out.
Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

// The layout reading keeps columns apart with runs of spaces and breaks wrapped lines, so callers
// put the result through simplified() before looking for a whole row or sentence.
QString pdfText(const QString& path) {
    return vimbel::testing::pdfText(path, vimbel::testing::PdfReading::Layout);
}

// VIMBEL_FIXTURES has to be a string literal set by the build, because it is joined to the slash
// at compile time.
QString fixture(const char* name) {
    return QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name);
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its data, so
// every row starts from a new folder holding the same two surveys and may import more without
// upsetting the next one.
class CliSpotTest : public QObject {
    Q_OBJECT

  private slots:
    // A QCOMPARE that fails here returns from init() at once, and Qt Test then skips the test
    // body, so no test runs against a half-filled database.
    void init() {
        folder_ = std::make_unique<vimbel::testing::AppFolder>();
        // The trailer letter ends the batch number: the first file is stored as 031403-A and the
        // second as 062103-B, the names the tests ask for.
        for (const auto& [file, trailer] :
             {std::pair{"survey_example.svy", "A"}, std::pair{"survey_small.svy", "B"}}) {
            // Both surveys get the same location, direction and zone, so a test that wants
            // warnings about differing sites has to import a survey of its own.
            const Run run = cli({"import", fixture(file), "--db", db(), "--location", "Elm Street",
                                 "--direction", "North", "--zone", "School", "--trailer", trailer});
            QCOMPARE(run.status, 0);
        }
    }
    void cleanup() { folder_.reset(); }

    void statsJson() {
        const Run run = cli({"stats", "031403-A", "--json", "--db", db()});
        // The error text is compared before the status because QCOMPARE stops at the first
        // mismatch, and a failing run then shows its message in the log rather than a bare number.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        // Output that is not JSON gives an empty object here, and the first comparison below then
        // fails on an empty unit.
        const QJsonObject study = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(study["unit"].toString(), "MPH");
        QCOMPARE(study["postedLimit"].toInt(), 35);
        const QJsonObject all = study["all"].toObject();
        // 25 28 30 32 33 35 35 37 41 44: rank 0.85 x 9 = 7.65 -> 37 + 0.65 x 4.
        QCOMPARE(all["count"].toInt(), 10);
        // The ten speeds add up to 340, and 340 / 10 = 34.0.
        QCOMPARE(all["mean"].toDouble(), 34.0);
        QCOMPARE(all["percentiles"].toObject()["p85"].toDouble(), 39.6);
        // The median's rank is 0.5 x 9 = 4.5, halfway between the fifth speed, 33, and the sixth,
        // 35.
        QCOMPARE(all["percentiles"].toObject()["p50"].toDouble(), 34.0);
        // The pace is the span of ten whole speeds, both ends included, that holds the most
        // vehicles. Moving it one down to 27-36 loses the 37 and one up to 29-38 loses the 28, and
        // either leaves six.
        QCOMPARE(all["pace"].toObject()["low"].toInt(), 28);  // 28 to 37 holds 7
        QCOMPARE(all["pace"].toObject()["count"].toInt(), 7);
        // Only speeds above the limit count: 37, 41 and 44 are over 35 while the two vehicles at
        // exactly 35 are not, so 3 of 10.
        QCOMPARE(all["overLimit"].toArray()[0].toObject()["percent"].toDouble(), 30.0);
        QCOMPARE(study["unknown"].toObject()["standardDeviation"].type(), QJsonValue::Null);
        QCOMPARE(study["busiestHour"].toObject()["start"].toString(), "2003-03-14T22:00");
        QCOMPARE(study["busiestHour"].toObject()["volume"].toInt(), 3);
        QCOMPARE(study["days"].toArray()[0].toObject()["date"].toString(), "2003-03-14");
        // The whole array is compared, so 2003-03-14, which is listed among the days above, must
        // not appear among the whole ones.
        QCOMPARE(study["wholeDays"].toArray(), QJsonArray{"2003-03-15"});
        QCOMPARE(study["averageDailyVolume"].toDouble(), 5.0);
        // All 24 hours of the day have an entry, though ten vehicles cannot fill them.
        QCOMPARE(study["hours"].toArray().size(), 24);
    }

    void filtersAreCountedAndShown() {
        const Run run = cli({"stats", "031403-A", "--json", "--db", db(), "--direction", "+",
                             "--from", "2003-03-14T22:18", "--min-speed", "34"});
        QCOMPARE(run.status, 0);
        const QJsonObject study = QJsonDocument::fromJson(run.out).object();
        // Each vehicle is counted under one reason only: 2 + 3 + 2 left out and 3 kept make the
        // survey's 10. The window comes before the direction: the survey has four vehicles that
        // are not approaching, and the one of them that passed too early is counted under the
        // window, which leaves three for otherDirection.
        const QJsonObject out = study["leftOut"].toObject();
        QCOMPARE(out["outsideWindow"].toInt(), 2);   // 22:15 and 22:17
        QCOMPARE(out["otherDirection"].toInt(), 3);  // two "-" and one "?"
        QCOMPARE(out["belowMinimum"].toInt(), 2);    // 30 and 33
        QCOMPARE(study["kept"].toInt(), 3);          // 35, 41, 44
        QCOMPARE(study["filters"].toObject()["from"].toString(), "2003-03-14T22:18");
    }

    // The approaching vehicles of 031403-A pass 5 s, 900 s, 12000 s... into
    // the survey: the second is 895 s behind the first.
    void minimumHeadway_data() {
        // The headway stays text because it goes onto the command line and into the expected
        // output as written, and "0" is what marks the filter as off.
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("closeFollowing");
        // A gap equal to the headway is still kept, so 895 leaves out nobody and 896 leaves out
        // the second vehicle, 10 down to 9.
        QTest::newRow("exactly the headway") << "895" << 0;
        QTest::newRow("a second short") << "896" << 1;
        QTest::newRow("off") << "0" << 0;
    }
    void minimumHeadway() {
        QFETCH(QString, seconds);
        QFETCH(int, closeFollowing);
        // The line carries no output format, so the same study can be asked for as JSON, CSV and
        // plain text and the three held against each other.
        const QStringList line{"stats", "031403-A", "--min-headway", seconds, "--db", db()};
        const Run json = cli(line + QStringList{"--json"});
        QCOMPARE(json.err, QString());
        QCOMPARE(json.status, 0);
        const QJsonObject study = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(study["leftOut"].toObject()["closeFollowing"].toInt(), closeFollowing);
        QCOMPARE(study["kept"].toInt(), 10 - closeFollowing);
        QCOMPARE(study["all"].toObject()["count"].toInt(), 10 - closeFollowing);
        // value() gives Undefined for a key that is not there. A headway of 0 must therefore leave
        // the key out altogether, not state a 0.
        const QJsonValue stated = study["filters"].toObject().value("minHeadway");
        QCOMPARE(stated, seconds == "0" ? QJsonValue(QJsonValue::Undefined)
                                        : QJsonValue(seconds.toInt()));

        const Run csv = cli(line + QStringList{"--csv"});
        QCOMPARE(csv.status, 0);
        const bool on = seconds != "0";
        // The CSV rows follow the filter, not its effect: at 895 the second row is there with a
        // count of 0, while at 0 neither row is written. The closing line end makes sure nothing
        // follows the unit.
        QCOMPARE(
            csv.out.contains(("031403-A,Minimum headway,all," + seconds + ",s\r\n").toUtf8()), on);
        QCOMPARE(csv.out.contains(QStringLiteral("031403-A,Left out following closer,all,%1,"
                                                 "vehicles\r\n")
                                      .arg(closeFollowing)
                                      .toUtf8()),
                 on);
        const Run text = cli(line);
        QCOMPARE(text.status, 0);
        QCOMPARE(text.out.contains(
                     ("free-flowing only, headway at least " + seconds + " s").toUtf8()),
                 on);
        // Only the 896 row has a vehicle to report, so this wording with its 1 must be missing
        // from the other two.
        QCOMPARE(text.out.contains(("1 following closer than " + seconds + " s").toUtf8()),
                 closeFollowing == 1);
    }

    void compareJson() {
        const Run run = cli({"compare", "031403-A", "062103-B", "--json", "--db", db()});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QJsonObject comparison = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(comparison["studies"].toArray().size(), 2);
        // The first batch named is the one the others are held against, so two batches give one
        // change, with 062103-B as the later survey.
        const QJsonObject change = comparison["changes"].toArray()[0].toObject();
        QCOMPARE(change["batch"].toString(), "062103-B");
        QCOMPARE(change["against"].toString(), "031403-A");
        const QJsonObject t = change["meanTest"].toObject();
        // A p-value above 0.05 and "significant" being false have to agree, since the test is made
        // at 95 %.
        QVERIFY(t["pValue"].isDouble() && t["pValue"].toDouble() > 0.05);
        QCOMPARE(t["significant"].toBool(), false);
        // Welch's degrees of freedom are seldom a whole number, so they are read as a double and
        // only bounded from below.
        QVERIFY(t["degreesOfFreedom"].toDouble() > 1);
        QVERIFY(change["overLimitTest"].toObject()["z"].isDouble());
    }

    // A third survey elsewhere, heading the other way, under a 25 MPH limit:
    // the comparison counts both against one limit, says which, keeps each
    // survey's own beside it and warns of every difference, in the JSON, the
    // text and the printed page.
    void compareAgainstOneLimit_data() {
        // The order of the batches matters: without --limit the first one's posted limit is used
        // for both. The first two rows name the same surveys in opposite order and so expect 35
        // and then 25.
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<QStringList>("limit");  // the --limit given, if any
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("over");  // vehicles over it, in the batches' order
        QTest::addColumn<QString>("stated");
        // 031403-A: 25 28 30 32 33 35 35 37 41 44 (over 35: 3, over 30: 7, over 25: 9);
        // 062103-C: 30 41 35 28 33 40 52 47 38 29 44 (over 35: 6, over 30: 8, over 25: 11).
        QTest::newRow("the first survey's 35")
            << QStringList{"031403-A", "062103-C"} << QStringList{} << 35 << "first survey"
            << QList<int>{3, 6} << "Over the limit: faster than 35 MPH, the posted limit of 031403-A";
        QTest::newRow("the first survey's 25")
            << QStringList{"062103-C", "031403-A"} << QStringList{} << 25 << "first survey"
            << QList<int>{11, 9} << "Over the limit: faster than 25 MPH, the posted limit of 062103-C";
        QTest::newRow("--limit 30")
            << QStringList{"031403-A", "062103-C"} << QStringList{"--limit", "30"} << 30 << "given"
            << QList<int>{7, 8} << "Over the limit: faster than 30 MPH, the limit asked for";
    }
    void compareAgainstOneLimit() {
        QFETCH(QStringList, batches);
        QFETCH(QStringList, limit);
        QFETCH(int, value);
        QFETCH(QString, source);
        QFETCH(QList<int>, over);
        QFETCH(QString, stated);
        // This is the same file as 062103-B, but trailer C stores it as a separate survey,
        // 062103-C. Location, direction and limit all differ from those of 031403-A, so each of
        // the three warnings has a cause.
        const Run imported = cli({"import", fixture("survey_small.svy"), "--db", db(),
                                  "--location", "Oak Avenue", "--direction", "South", "--zone",
                                  "School", "--trailer", "C", "--limit", "25"});
        QCOMPARE(imported.status, 0);
        // An empty limit list adds nothing to the line, which is how the first two rows leave
        // --limit out.
        const QStringList line = QStringList{"compare"} + batches + limit + QStringList{"--db", db()};
        const Run json = cli(line + QStringList{"--json"});
        QCOMPARE(json.err, QString());
        QCOMPARE(json.status, 0);
        const QJsonObject comparison = QJsonDocument::fromJson(json.out).object();
        // This is a local object despite its trailing underscore; the plain name is already taken
        // by the expected sentence fetched above.
        const QJsonObject stated_ = comparison["limit"].toObject();
        QCOMPARE(stated_["value"].toInt(), value);
        QCOMPARE(stated_["unit"].toString(), "MPH");
        QCOMPARE(stated_["source"].toString(), source);
        QCOMPARE(stated_["text"].toString(), stated);
        const QJsonArray counted = comparison["overLimit"].toArray();
        QCOMPARE(counted.size(), 2);
        // Posted limit and count are checked side by side because they may rest on different
        // speeds: in the first row 062103-C keeps its own 25 but is counted against 35, giving 6
        // and not 11.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject one = counted[i].toObject();
            QCOMPARE(one["batch"].toString(), batches[i]);
            QCOMPARE(one["postedLimit"].toInt(), batches[i] == "031403-A" ? 35 : 25);
            QCOMPARE(one["count"].toInt(), over[i]);
        }
        const auto warnings = comparison["warnings"].toArray();
        const QString first = batches[0];
        const QString later = batches[1];
        // Gives a survey's location or direction with the double quotes that the warnings print
        // around it, so the same lambda serves both sentences in either order of the batches.
        const auto site = [](const QString& batch, bool location) {
            return QString(batch == "031403-A" ? (location ? "\"Elm Street\"" : "\"North\"")
                                               : (location ? "\"Oak Avenue\"" : "\"South\""));
        };
        // Comparing the whole array fixes the order of the warnings as well as their wording, and
        // a fourth one would fail. The number goes in by a separate arg() because the overload
        // that takes several values at once accepts only strings.
        QCOMPARE(warnings, (QJsonArray{
                               QStringLiteral("Different locations: %1 at %2, %3 at %4.")
                                   .arg(first, site(first, true), later, site(later, true)),
                               QStringLiteral("Different directions: %1 %2, %3 %4.")
                                   .arg(first, site(first, false), later, site(later, false)),
                               QStringLiteral("Different posted limits: %1 %2 MPH, %3 %4 MPH; "
                                              "over the limit here means faster than %5 MPH for "
                                              "both.")
                                   .arg(first, first == "031403-A" ? "35" : "25", later,
                                        later == "031403-A" ? "35" : "25")
                                   .arg(value)}));
        // The change's tests and intervals, numbers as numbers: the 85th
        // percentile's z is its change over its standard error, and both
        // intervals hold their change.
        const QJsonObject change = comparison["changes"].toArray()[0].toObject();
        const QJsonObject p85 = change["p85Test"].toObject();
        QVERIFY(p85["standardError"].toDouble() > 0);
        // The change is worked back from z and the standard error and need only agree within 0.06,
        // not digit for digit.
        QVERIFY(std::fabs(p85["z"].toDouble() * p85["standardError"].toDouble() -
                          change["p85Change"].toDouble()) < 0.06);
        QVERIFY(p85["pValue"].isDouble() && p85["significant"].isBool());
        for (const char* name : {"p85Interval", "meanInterval"}) {
            const QJsonObject interval = change[name].toObject();
            // The loop variable is a plain char pointer, so one side is made a std::string to
            // compare the characters rather than two addresses.
            const double of = change[name == std::string("p85Interval") ? "p85Change" : "meanChange"]
                                  .toDouble();
            QVERIFY2(interval["low"].toDouble() < of && of < interval["high"].toDouble(), name);
            QCOMPARE(interval["confidence"].toDouble(), 0.95);
        }

        const Run text = cli(line);
        QCOMPARE(text.status, 0);
        QVERIFY(text.out.contains(stated.toUtf8()));
        QVERIFY(text.out.contains(QStringLiteral("Over the limit (%1 MPH)").arg(value).toUtf8()));
        QVERIFY(text.out.contains("Warning: Different posted limits"));

        // A space and a letter outside ASCII in the name show that such a path gets through the
        // command line to the file and back to the reader.
        const QString pdf = folder_->filePath(QStringLiteral("comparison m\u00e4rz 2003.pdf"));
        const Run page = cli(line + QStringList{"--pdf", pdf});
        QCOMPARE(page.err, QString());
        QCOMPARE(page.status, 0);
        const QString printed = pdfText(pdf).simplified();
        // Both posted limits are expected in every row, whichever of them the vehicles are counted
        // against, because each survey's own limit is printed beside it.
        for (const QString& expected :
             {QStringLiteral("Before %1").arg(first), QStringLiteral("posted limit 25 MPH"),
              QStringLiteral("posted limit 35 MPH"), stated,
              QStringLiteral("Warning: Different posted limits"),
              QStringLiteral("Warning: Different locations"),
              QStringLiteral("Warning: Different directions"),
              QStringLiteral("Over the limit (%1 MPH)").arg(value),
              QStringLiteral("Mean: 95 % interval"), QStringLiteral("z (85th percentile)"),
              QStringLiteral("85th percentile: 95 % interval")}) {
            QVERIFY2(printed.contains(expected),
                     qPrintable(expected + QStringLiteral(" in:\n") + printed));
        }
    }

    // The printed study and the printed comparison, filed by the batch
    // program and read back from the PDF as a council's clerk would.
    void studyAndComparisonPdfs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QStringList>("texts");
        // The vehicle row reads 10 in all, then 6 approaching, 3 receding and 1 unknown. The
        // measured 39.6 has to stand beside the 40 of the survey's Summary, with the sentence that
        // explains why they differ.
        QTest::newRow("study") << QStringList{"report", "031403-A", "--kind", "spotspeed"}
                               << "4 page(s)"
                               << QStringList{
                                      "Spot Speed Study",
                                      "Batch Number: 031403-A",
                                      "Location: Elm Street",
                                      "Posted Speed Limit: 35 MPH",
                                      "Approaching",
                                      "Receding",
                                      "Unknown",
                                      "Vehicles 10 6 3 1",
                                      "85th percentile",
                                      "39.6",
                                      "The survey's Summary gives an 85th percentile of 40 MPH "
                                      "and a pace of 29.0-39.0 MPH, estimated from the average "
                                      "speed; the 85th percentile and pace here are measured "
                                      "from every vehicle counted.",
                                      "Speeds by Date",
                                      "2003-03-15",
                                      "page 1 of 4",
                                      "page 3 of 4",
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
        // The program states the number of pages on standard output, and the whole output is shown
        // if the count is not the expected one.
        QVERIFY2(run.out.contains(pages.toUtf8()), run.out.constData());
        const QString text = pdfText(pdf);
        // A row of the table or a wrapped line reads as one line once the
        // layout's runs of spaces and line ends are one space each.
        const QString simplified = text.simplified();
        // A text may match either the layout as read or its one-line form, so short captions and
        // sentences wrapped over several lines share one list.
        for (const QString& expected : texts) {
            QVERIFY2(text.contains(expected) || simplified.contains(expected),
                     qPrintable(expected + QStringLiteral(" in:\n") + text));
        }
    }

    void refusals_data() {
        // For the limit and headway options the status tells two mistakes apart: a value that is
        // no number, or is empty, gives 64, while a number that is out of range or not whole gives
        // 1.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::newRow("nothing passes") << QStringList{"stats", "031403-A", "--min-speed", "90"}
                                        << "No vehicle passes the filters." << 1;
        // The last date keeps vehicles of 031403-A but none of 062103-B, and one empty survey is
        // enough to refuse the whole comparison.
        QTest::newRow("nothing passes in one of two")
            << QStringList{"compare", "031403-A", "062103-B", "--to", "2003-03-14"}
            << "No vehicle passes the filters." << 1;
        QTest::newRow("comparison limit not a number")
            << QStringList{"compare", "031403-A", "062103-B", "--limit", "thirty"}
            << "--limit must be a whole speed from 0 to 999" << 64;
        QTest::newRow("comparison limit too fast")
            << QStringList{"compare", "031403-A", "062103-B", "--limit", "1000"}
            << "--limit must be a whole speed from 0 to 999" << 1;
        // The equals sign ties the value to its option, so that -5 is not read as an option of its
        // own.
        QTest::newRow("comparison limit below 0")
            << QStringList{"compare", "031403-A", "062103-B", "--limit=-5"}
            << "--limit must be a whole speed" << 1;
        QTest::newRow("comparison PDF without a name")
            << QStringList{"compare", "031403-A", "062103-B", "--pdf", ""}
            << "name the PDF file with --pdf" << 1;
        QTest::newRow("one batch to compare")
            << QStringList{"compare", "031403-A"} << "name two or more batch numbers" << 64;
        QTest::newRow("unknown batch") << QStringList{"compare", "031403-A", "999999-Z"}
                                       << "no survey is stored under the batch number" << 1;
        // The text has a date and an hour but no minutes, and it is refused rather than filled in.
        QTest::newRow("bad minute") << QStringList{"stats", "031403-A", "--from", "2003-03-14 22"}
                                    << "--from must be a date and time" << 1;
        QTest::newRow("bad bins") << QStringList{"stats", "031403-A", "--bins", "3"}
                                  << "--bins must be 1, 2, 5 or 10" << 1;
        QTest::newRow("headway not a number")
            << QStringList{"stats", "031403-A", "--min-headway", "two"}
            << "--min-headway must be whole seconds from 0 to 3600" << 64;
        QTest::newRow("headway empty") << QStringList{"stats", "031403-A", "--min-headway", ""}
                                       << "--min-headway must be whole seconds" << 64;
        // One second past the upper end of the range, which is 3600.
        QTest::newRow("headway past an hour")
            << QStringList{"stats", "031403-A", "--min-headway", "3601"}
            << "--min-headway must be whole seconds" << 1;
        QTest::newRow("headway not whole")
            << QStringList{"stats", "031403-A", "--min-headway", "2.5"}
            << "--min-headway must be whole seconds" << 1;
        QTest::newRow("headway below 0") << QStringList{"stats", "031403-A", "--min-headway=-1"}
                                         << "--min-headway must be whole seconds" << 1;
        // Twenty digits do not fit a 64-bit integer, so the value must be refused as a speed and
        // not wrap round to a smaller one.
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
        // A refusal is exactly one line of error text and nothing on standard output, so a script
        // that reads the output never takes part of a result for a study.
        QCOMPARE(run.err.count(u'\n'), 1);
        QCOMPARE(run.out, QByteArray());
    }

  private:
    // Valid only between init() and cleanup(), since the path comes from the folder that cleanup()
    // lets go.
    QString db() const { return folder_->databasePath(); }
    std::unique_ptr<vimbel::testing::AppFolder> folder_;
};

// The test needs no display, as this main sets up a QCoreApplication only. The include after it
// brings in the moc code, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(CliSpotTest)
#include "test_cli_spot.moc"
