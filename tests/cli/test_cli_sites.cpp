// The agency's sites through the batch program, run as a real process: each
// step of "site" and its status, refusals that leave the database as it was,
// import --site, and the sites for a GIS as GeoJSON and KML, read back by
// Python's own json and xml.etree readers and by GDAL's ogrinfo, their
// figures the latest survey's study.
#include "cli_run.h"
#include "test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

using Run = testing::CliRun;

const QString kSmall = QStringLiteral(VIMBEL_FIXTURES "/survey_small.svy");

// A name a GIS must carry as it is: quotes, an ampersand, letters beyond
// ASCII, markup, 100 characters in all.
QString oddName() {
    QString name = QStringLiteral("O'Neil \"Five Corners\" & <Ünter-Straße> Ålesund ");
    return name + QString(100 - name.size(), u'x');
}

Run cli(const QString& db, const QStringList& arguments) {
    return testing::runCli(arguments + QStringList{QStringLiteral("--db"), db});
}

QJsonValue jsonOf(const Run& run) {
    const QJsonDocument doc = QJsonDocument::fromJson(run.out);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// What read_site_maps.py read from the file, or an empty object (and a
// warning) when it refused it.
QJsonObject readMap(const QString& format, const QString& path) {
    QProcess python;
    python.start(QStringLiteral(VIMBEL_PYTHON),
                 {QStringLiteral(VIMBEL_READ_SITE_MAPS), format, path});
    const Run run = testing::finishCli(python);
    if (run.status != 0) {
        qWarning("read_site_maps.py: %s", qPrintable(run.err));
        return {};
    }
    return QJsonDocument::fromJson(run.out).object();
}

}  // namespace

class CliSitesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    testing::TestServer server_;
    QString db_;  // Maple Avenue with 062103-A linked, Elm Street without coordinates

    QString freshDatabase(const QString& name) {
        const QString path = dir_.filePath(name);
        QFile::remove(path);
        const Run made = testing::runCli({QStringLiteral("init"), QStringLiteral("--db"), path});
        return made.status == 0 ? path : QString();
    }

    // Everything the refusals must leave as it was.
    QByteArray state() {
        return cli(db_, {"site", "list", "--json"}).out + cli(db_, {"list"}).out +
               cli(db_, {"site", "show", "Maple Avenue", "--json"}).out;
    }

  private slots:
    void initTestCase() {
        db_ = freshDatabase(QStringLiteral("sites ü.mdb"));
        QVERIFY(!db_.isEmpty());
        QCOMPARE(cli(db_, {"site",       "add",          "Maple Avenue",
                           "--street",   "Maple Avenue", "--cross",
                           "5th Street", "--direction",  "Northbound",
                           "--lat",      "40.015",       "--lon",
                           "-105.2705",  "--limit",      "25",
                           "--angle",    "12.5",         "--zone-limit",
                           "20",         "--zone-hours", "Mon-Fri 07:00-09:00",
                           "--note",     "Lamp post"})
                     .status,
                 0);
        QCOMPARE(cli(db_, {"site", "add", "Elm Street"}).status, 0);
        const Run imported = cli(db_, {"import", kSmall, "--location", "Maple", "--direction",
                                       "North", "--zone", "Z", "--site", "maple avenue"});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        const auto row = [](const char* name, const QStringList& line, int status,
                            const char* words) {
            QTest::newRow(name) << line << status << QString::fromUtf8(words);
        };
        row("duplicate, letter case aside", {"site", "add", "MAPLE avenue"}, 1, "kept already");
        row("rename onto another", {"site", "edit", "Elm Street", "--name", "maple AVENUE"}, 1,
            "kept already");
        row("latitude over 90", {"site", "add", "North", "--lat", "90.5", "--lon", "0"}, 1,
            "latitude is -90 to 90");
        row("longitude under -180", {"site", "add", "West", "--lat", "0", "--lon", "-180.5"}, 1,
            "longitude is -180 to 180");
        row("latitude alone", {"site", "add", "Half", "--lat", "40"}, 1, "both");
        row("edit to a bad longitude", {"site", "edit", "Maple Avenue", "--lon", "200"}, 1,
            "longitude");
        row("clearing one coordinate", {"site", "edit", "Maple Avenue", "--lat", ""}, 1, "both");
        row("not degrees", {"site", "add", "Nowhere", "--lat", "forty", "--lon", "0"}, 64,
            "--lat must be degrees");
        row("angle over 45", {"site", "add", "Steep", "--angle", "50"}, 1, "45");
        row("limit not whole", {"site", "add", "Half speed", "--limit", "25.5"}, 1, "whole");
        row("limit no number", {"site", "add", "Fast", "--limit", "fast"}, 64, "--limit");
        row("zone limit alone", {"site", "add", "School", "--zone-limit", "20"}, 64, "together");
        row("zone hours unread",
            {"site", "add", "School", "--zone-limit", "20", "--zone-hours", "mornings"}, 1,
            "--zone-hours");
        row("no name", {"site", "add", "  "}, 1, "needs a name");
        row("unknown site to show", {"site", "show", "Oak"}, 1, "no site named \"Oak\"");
        row("unknown site to edit", {"site", "edit", "Oak", "--street", "x"}, 1, "no site named");
        row("unknown site to remove", {"site", "remove", "Oak"}, 1, "no site named");
        row("unknown site to link", {"site", "link", "Oak", "062103-A"}, 1, "no site named");
        row("unknown batch to link", {"site", "link", "Elm Street", "NONE"}, 1, "NONE");
        row("unknown batch to unlink", {"site", "unlink", "NONE"}, 1, "NONE");
        row("no step", {"site"}, 64, "name a step");
        row("unknown step", {"site", "move", "Maple Avenue"}, 64, "unknown step");
        row("a word too many", {"site", "show", "Maple", "Avenue"}, 64, "usage");
        row("an option of another step", {"site", "add", "X", "--json"}, 64,
            "does not take --json");
        row("sites without a format", {"sites"}, 64, "--geojson or --kml");
        row("sites with both formats", {"sites", "--geojson", "--kml"}, 64, "--geojson or --kml");
        row("sites to no file", {"sites", "--kml", "--out", ""}, 1, "names no file");
        row("import at an unknown site",
            {"import", kSmall, "--location", "x", "--direction", "x", "--zone", "x", "--trailer",
             "C", "--site", "Oak"},
            1, "nothing was imported");
    }
    void refusals() {
        QFETCH(QStringList, line);
        QFETCH(int, status);
        QFETCH(QString, words);
        const QByteArray before = state();
        const Run run = cli(db_, line);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.startsWith(QLatin1String("vimbel-cli: ")) && run.err.contains(words),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(state(), before);
    }

    void stepsOfASite() {
        const QString db = freshDatabase(QStringLiteral("steps.mdb"));
        QCOMPARE(jsonOf(cli(db, {"site", "list", "--json"})), QJsonValue(QJsonArray()));
        QCOMPARE(cli(db, {"site", "add", "Maple", "--lat", "-33.5", "--lon", "151.25", "--limit",
                          "50", "--street", "Maple Rd"})
                     .outText(),
                 QStringLiteral("Site \"Maple\" added\n"));
        QCOMPARE(cli(db, {"site", "add", "Elm"}).status, 0);
        QCOMPARE(cli(db, {"import", kSmall, "--location", "L", "--direction", "D", "--zone", "Z",
                          "--site", "MAPLE"})
                     .status,
                 0);
        QCOMPARE(cli(db, {"import", kSmall, "--location", "L", "--direction", "D", "--zone", "Z",
                          "--trailer", "B"})
                     .status,
                 0);
        QCOMPARE(cli(db, {"site", "link", "maple", "062103-B"}).outText(),
                 QStringLiteral("062103-B: linked to the site \"Maple\"\n"));

        // Numbers as numbers, a field not set as null.
        const QJsonArray list = jsonOf(cli(db, {"site", "list", "--json"})).toArray();
        QCOMPARE(list.size(), 2);
        const QJsonObject elm = list[0].toObject();
        QCOMPARE(elm["name"].toString(), QStringLiteral("Elm"));
        QVERIFY(elm["latitude"].isNull() && elm["postedLimit"].isNull());
        QCOMPARE(elm["surveys"].toInt(), 0);
        const QJsonObject maple = list[1].toObject();
        QCOMPARE(maple["latitude"].toDouble(), -33.5);
        QCOMPARE(maple["longitude"].toDouble(), 151.25);
        QCOMPARE(maple["postedLimit"], QJsonValue(50));
        QCOMPARE(maple["surveys"], QJsonValue(2));

        // Renamed, a field cleared with "": the surveys stay linked.
        QCOMPARE(
            cli(db, {"site", "edit", "maple", "--name", "Maple Road", "--street", ""}).outText(),
            QStringLiteral("Site \"Maple\" saved as \"Maple Road\"\n"));
        const QJsonObject shown =
            jsonOf(cli(db, {"site", "show", "maple road", "--json"})).toObject();
        QCOMPARE(shown["name"].toString(), QStringLiteral("Maple Road"));
        QVERIFY(shown["street"].isNull());
        QCOMPARE(shown["postedLimit"], QJsonValue(50));
        const QJsonArray surveys = shown["surveys"].toArray();
        QCOMPARE(surveys.size(), 2);
        QCOMPARE(surveys[0].toObject()["batch"].toString(), QStringLiteral("062103-A"));
        QCOMPARE(surveys[0].toObject()["location"].toString(), QStringLiteral("L"));  // its own

        QCOMPARE(cli(db, {"site", "unlink", "062103-A"}).outText(),
                 QStringLiteral("062103-A: no longer linked to the site \"Maple Road\"\n"));
        QCOMPARE(cli(db, {"site", "unlink", "062103-A"}).outText(),
                 QStringLiteral("062103-A: was linked to no site\n"));
        // Removed without a question; the survey stays.
        QCOMPARE(cli(db, {"site", "remove", "Maple Road"}).outText(),
                 QStringLiteral("Site \"Maple Road\" removed; 1 survey(s) no longer linked to a "
                                "site; the surveys stay\n"));
        QCOMPARE(cli(db, {"site", "remove", "elm"}).outText(),
                 QStringLiteral("Site \"Elm\" removed\n"));
        QCOMPARE(cli(db, {"list"}).outText(), QStringLiteral("062103-A\n062103-B\n"));
        QCOMPARE(jsonOf(cli(db, {"site", "list", "--json"})), QJsonValue(QJsonArray()));
    }

    void maps_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("geojson") << QStringLiteral("geojson");
        QTest::newRow("kml") << QStringLiteral("kml");
    }
    void maps() {
        QFETCH(QString, format);
        const QString db = freshDatabase(QStringLiteral("maps ") + format + QStringLiteral(".mdb"));
        QCOMPARE(cli(db, {"site", "add", oddName(), "--lat", "59.913868", "--lon", "10.752245",
                          "--note", "<b>&amp;</b>"})
                     .status,
                 0);
        QCOMPARE(cli(db, {"site", "add", "Maple", "--lat", "40.015", "--lon", "-105.2705",
                          "--limit", "25", "--angle", "10"})
                     .status,
                 0);
        QCOMPARE(cli(db, {"site", "add", "Not on the map"}).status, 0);
        QCOMPARE(cli(db, {"import", kSmall, "--location", "L", "--direction", "D", "--zone", "Z",
                          "--site", "Maple"})
                     .status,
                 0);

        const QString file = dir_.filePath(QStringLiteral("sites map ü.") + format);
        const Run written = cli(db, {"sites", "--" + format, "--out", file});
        QCOMPARE(written.status, 0);
        QCOMPARE(written.outText(), file + QStringLiteral(": 2 site(s)\n"));
        QCOMPARE(written.err,
                 QStringLiteral("vimbel-cli: sites: 1 site(s) without coordinates left out\n"));
        // Standard output gets the same file.
        QFile whole(file);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QCOMPARE(cli(db, {"sites", "--" + format}).out, whole.readAll());

        const QJsonObject read = readMap(format, file);
        QCOMPARE(read["names"].toArray(), (QJsonArray{QStringLiteral("Maple"), oddName()}));
        QCOMPARE(read["coordinates"].toArray(),
                 (QJsonArray{QJsonArray{-105.2705, 40.015}, QJsonArray{10.752245, 59.913868}}));
        const QJsonArray properties = read["properties"].toArray();
        QCOMPARE(properties[1].toObject()["note"].toString(), QStringLiteral("<b>&amp;</b>"));
        QCOMPARE(properties[1].toObject()["surveys"].toVariant().toInt(), 0);

        // The latest survey's figures are its study's, with the site's angle.
        const QJsonObject study = jsonOf(cli(db, {"stats", "062103-A", "--json"})).toObject();
        QCOMPARE(study["corrections"].toObject()["angle"].toDouble(), 10.0);
        const QJsonObject all = study["all"].toObject();
        const QJsonObject maple = properties[0].toObject();
        const auto number = [&maple](const char* name) {
            return maple[QLatin1String(name)].toVariant().toDouble();
        };
        QCOMPARE(maple["latestBatch"].toString(), QStringLiteral("062103-A"));
        QCOMPARE(number("surveys"), 1.0);
        QCOMPARE(number("postedLimit"), 25.0);
        QCOMPARE(number("surveyLimit"), study["postedLimit"].toDouble());
        QCOMPARE(number("vehicles"), all["count"].toDouble());
        QCOMPARE(number("mean"), all["mean"].toDouble());
        QCOMPARE(number("p85"), all["percentiles"].toObject()["p85"].toDouble());
        const QJsonArray over = all["overLimit"].toArray();
        QCOMPARE(number("overLimitPercent"), over[0].toObject()["percent"].toDouble());
        QCOMPARE(number("overLimitPlus10Percent"), over[2].toObject()["percent"].toDouble());
        const QJsonArray days = study["days"].toArray();
        QCOMPARE(maple["firstDay"].toString(), days.first().toObject()["date"].toString());
        QCOMPARE(maple["lastDay"].toString(), days.last().toObject()["date"].toString());

        const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
        if (ogrinfo.isEmpty()) {
            QSKIP("ogrinfo (gdal-bin) is not installed; scripts/setup installs it");
        }
        const bool geojson = format == QLatin1String("geojson");
        QProcess gdal;
        gdal.start(ogrinfo, geojson ? QStringList{"-ro", "-al", "-so", file}
                                    : QStringList{"-ro", "-al", file});
        const Run info = testing::finishCli(gdal);
        QVERIFY2(info.status == 0, qPrintable(info.err));
        const QString text = info.outText();
        if (geojson) {
            QVERIFY2(text.contains(QLatin1String("using driver `GeoJSON' successful")),
                     qPrintable(text));
            QVERIFY(text.contains(QLatin1String("Geometry: Point")));
            QVERIFY(text.contains(QLatin1String("Feature Count: 2")));
            QVERIFY(
                text.contains(QLatin1String("Extent: (-105.270500, 40.015000) - (10.752245, "
                                            "59.913868)")));
            QVERIFY(text.contains(QLatin1String("\"EPSG\",4326")));
            for (const char* field : {"name: String", "latestBatch: String", "firstDay: Date",
                                      "overLimitPercent: Real", "surveys: Integer"}) {
                QVERIFY2(text.contains(QLatin1String(field)), field);
            }
        } else {
            // Each Placemark a point, its name whole and its figures as fields.
            QVERIFY2(text.contains(QLatin1String("POINT (-105.2705 40.015)")), qPrintable(text));
            QVERIFY(text.contains(QLatin1String("POINT (10.752245 59.913868)")));
            QVERIFY(text.contains(QStringLiteral("Name (String) = ") + oddName() + u'\n'));
            QVERIFY(text.contains(QStringLiteral("overLimitPercent (String) = %1\n")
                                      .arg(maple["overLimitPercent"].toString())));
        }
    }

    // The agency's server gives the same answers, byte for byte, as a file.
    void sameOnServer() {
        if (!server_.available()) {
            QSKIP(qPrintable(server_.whyNot()));
        }
        const QStringList databases{freshDatabase(QStringLiteral("same.mdb")),
                                    server_.surveyDatabase()};
        std::vector<QByteArray> answers;
        for (const QString& db : databases) {
            for (const QStringList& line :
                 {QStringList{"site", "add", oddName(), "--lat", "-33.8688", "--lon", "151.2093",
                              "--zone-limit", "40", "--zone-hours", "Mon-Fri 08:00-09:30"},
                  QStringList{"site", "add", "Elm", "--lat", "0", "--lon", "0", "--limit", "30"},
                  QStringList{"site", "add", "Nowhere"},
                  QStringList{"import", kSmall, "--location", "L", "--direction", "D", "--zone",
                              "Z", "--site", oddName()},
                  QStringList{"import", kSmall, "--location", "L", "--direction", "D", "--zone",
                              "Z", "--trailer", "B"},
                  QStringList{"site", "link", "elm", "062103-B"},
                  QStringList{"site", "edit", "Elm", "--angle", "15", "--name", "Elm Street"}}) {
                const Run run = cli(db, line);
                QVERIFY2(run.status == 0, qPrintable(line.join(u' ') + u'\n' + run.err));
            }
            QByteArray answer;
            for (const QStringList& line :
                 {QStringList{"sites", "--geojson"}, QStringList{"sites", "--kml"},
                  QStringList{"site", "list", "--json"},
                  QStringList{"site", "show", "elm street", "--json"}}) {
                const Run run = cli(db, line);
                QCOMPARE(run.status, 0);
                answer += run.out;
            }
            answers.push_back(answer);
        }
        QVERIFY(answers[0].contains("\"latestBatch\": \"062103-B\""));
        QCOMPARE(answers[1], answers[0]);
    }
};

QTEST_GUILESS_MAIN(CliSitesTest)
#include "test_cli_sites.moc"
