// The sites for a GIS as the library writes them, on a file and on the
// agency's server: enough sites that their latest surveys are studied on
// several connections at once, each site's figures its latest survey's own
// study, a survey no study can be made of leaving only its own figures out,
// a site without coordinates left out.
#include "sites/site_maps.h"
#include "sites/sites.h"
#include "stats/spot_speed.h"
#include "store/schema.h"
#include "test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>

using namespace vimbel;

namespace {

// Forty keeps the values made from the index in range: latitudes run from -45 to -6 and longitudes
// from 170 down to -122.5. With two-digit names, the order by name is also the order by index.
constexpr int kSites = 40;

// Survey i: 5 + i % 7 vehicles from 20 + i MPH up, on one or two days.
void storeSurvey(Database& db, int i, const char* mode = "MPH") {
    const QString batch = QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0'));
    Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                        "Violation_Alert, Radar_Mode) VALUES (?1, '03/04/2024', "
                                        "'08:00', '30', ?2)"));
    header.bind(1, batch).bind(2, QString::fromLatin1(mode));
    header.run();
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "(?1, ?2, '+', ?3, '08:10', ?4)"));
    // Survey 8 gets 5 + 1 = 6 vehicles at 28, 31, 34, 37, 40 and 43 MPH. Neighbouring surveys
    // differ in count and mean, so figures put on the wrong site would show.
    for (int v = 0; v < 5 + i % 7; ++v) {
        insert.bind(1, batch).bind(2, qint64(v)).bind(3, qint64(20 + i + 3 * v));
        // Odd-numbered vehicles fall on the second day unless the index is a multiple of three:
        // survey 8 spans two days, survey 9 one.
        insert.bind(4,
                    v % 2 && i % 3 ? QStringLiteral("2024-03-05") : QStringLiteral("2024-03-04"));
        insert.run();
    }
}

double tenth(double v) {
    return std::round(v * 10) / 10;
}

}  // namespace

class SiteMapsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    testing::TestServer server_;

  private slots:
    void latestStudies_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }
    void latestStudies() {
        QString path = dir_.filePath(QStringLiteral("maps.mdb"));
        // Both rows use this file name, so what the first left has to go before the second makes
        // its empty database.
        QFile::remove(path);
        createEmptyDatabase(path);
        // The macro may point path at a database on the server, so the open below has to follow
        // it.
        VIMBEL_USE_ENGINE(&server_, path);
        Database db = Database::open(path);
        for (int i = 0; i < kSites; ++i) {
            Site site;
            site.name = QStringLiteral("Site %1").arg(i, 2, 10, QLatin1Char('0'));
            site.latitude = -45.0 + i;
            site.longitude = 170.0 - 7.5 * i;
            // The surveys are given no corrections of their own, so this angle reaches their
            // studies through the link to the site.
            site.corrections.angle = i % 4 == 0 ? 20 : 0;
            addSite(db, site);
            storeSurvey(db, i, i == 7 ? "KNOTS" : "MPH");
            // Linking comes last because it needs both the site and the survey to be stored.
            linkSurvey(db, QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0')), site.name);
        }
        Site nowhere;
        nowhere.name = QStringLiteral("Nowhere");
        addSite(db, nowhere);

        const QJsonObject doc = QJsonDocument::fromJson(sitesGeoJson(db)).object();
        const QJsonArray features = doc["features"].toArray();
        QCOMPARE(features.size(), kSites);
        for (int i = 0; i < kSites; ++i) {
            const QJsonObject feature = features[i].toObject();
            const QJsonObject p = feature["properties"].toObject();
            const QString batch = QStringLiteral("S-%1").arg(i, 2, 10, QLatin1Char('0'));
            QCOMPARE(p["latestBatch"].toString(), batch);
            // A GeoJSON position is longitude first, then latitude: site 2 has to read [155, -43].
            QCOMPARE(feature["geometry"].toObject()["coordinates"].toArray(),
                     (QJsonArray{170.0 - 7.5 * i, -45.0 + i}));
            if (i == 7) {  // no study of a survey in knots
                // A missing key would read as undefined, for which isNull() is false, so the three
                // keys have to be present and hold null.
                QVERIFY(p["mean"].isNull() && p["unit"].isNull() && p["vehicles"].isNull());
                continue;
            }
            const SpotSpeedStudy study = computeSpotSpeedStudy(db, batch);
            // Shows that the study used for comparison was itself made with the site's angle;
            // otherwise both sides could agree on uncorrected figures.
            QCOMPARE(study.corrections.angle, i % 4 == 0 ? 20.0 : 0.0);
            QCOMPARE(p["vehicles"].toInteger(), study.all->count);
            QCOMPARE(p["mean"].toDouble(), tenth(study.all->mean));
            QCOMPARE(p["p85"].toDouble(), tenth(study.all->p85));
            QCOMPARE(p["overLimitPercent"].toDouble(), tenth(study.all->overLimit[0].percent));
            QCOMPARE(p["overLimitPlus10Percent"].toDouble(),
                     tenth(study.all->overLimit[2].percent));
            QCOMPARE(p["firstDay"].toString(), study.days.front().date.toString(Qt::ISODate));
            QCOMPARE(p["lastDay"].toString(), study.days.back().date.toString(Qt::ISODate));
        }

        // The KML holds the same sites, in the same order.
        QXmlStreamReader kml(sitesKml(db));
        QStringList names;
        // Set from a Placemark's start until its first name is read, so a name on the document or
        // a folder is not taken for a site's.
        bool placemark = false;
        while (!kml.atEnd()) {
            kml.readNext();
            if (kml.isStartElement() && kml.name() == QLatin1String("Placemark")) {
                placemark = true;
            } else if (placemark && kml.isStartElement() && kml.name() == QLatin1String("name")) {
                names << kml.readElementText();
                placemark = false;
            }
        }
        // The loop also ends on a parse error, since atEnd() is then true, so the names read count
        // for nothing until this is checked.
        QVERIFY2(!kml.hasError(), qPrintable(kml.errorString()));
        QCOMPARE(names.size(), kSites);
        QCOMPARE(names.first(), QStringLiteral("Site 00"));
    }

    void noSites() {
        const QString path = dir_.filePath(QStringLiteral("none.mdb"));
        createEmptyDatabase(path);
        const Database db = Database::open(path);
        const QJsonObject doc = QJsonDocument::fromJson(sitesGeoJson(db)).object();
        // The whole object is compared, so an empty map has to hold an empty features array and no
        // further member.
        QCOMPARE(doc, (QJsonObject{{"type", "FeatureCollection"}, {"features", QJsonArray()}}));
        QVERIFY(sitesKml(db).contains("<Document>"));
        QVERIFY(!db.tableExists(siteTable()));  // reading made no table
    }
};

QTEST_GUILESS_MAIN(SiteMapsTest)
#include "test_site_maps.moc"
