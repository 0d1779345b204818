// The agency's sites as the store keeps them, on a survey file and on the
// agency's server alike: added, refused, edited and renamed with their links
// following, linked and unlinked, removed; a database made before sites were
// kept reads as having none and gains the tables on the first site, its
// surveys untouched; a survey without corrections of its own is studied as
// its site is.
#include "sites/sites.h"
#include "stats/spot_speed.h"
#include "store/maintenance_steps.h"
#include "store/schema.h"
#include "test_server.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vimbel;

// Lets a Site be a column of the test data in refused_data(). It has to stand outside any
// namespace and before the first use of Site as a column type.
Q_DECLARE_METATYPE(vimbel::Site)

namespace {

// A survey of four vehicles at 30, 40, 50 and 60 MPH on a Monday morning,
// posted 35.
void storeSurvey(Database& db, const QString& batch) {
    Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Location, Date, Time, "
                                        "Violation_Alert, Radar_Mode) VALUES (?1, 'Own location', "
                                        "'03/04/2024', '08:00', '35', 'MPH')"));
    header.bind(1, batch);
    header.run();
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "(?1, ?2, '+', ?3, '08:10', '2024-03-04')"));
    // The speed serves as the offset too, which gives the four rows different offsets. Their mean
    // is 45, the figure studiedAsItsSite() builds on.
    for (qint64 speed : {30, 40, 50, 60}) {
        insert.bind(1, batch).bind(2, speed).bind(3, speed);
        insert.run();
    }
}

// A site with nothing but its name set; the other fields keep their defaults, so tests can compare
// a stored site with a fresh one.
Site site(const QString& name) {
    Site s;
    s.name = name;
    return s;
}

// Refused as SiteRefused, and with the words given among the reason's.
#define VIMBEL_REFUSED(step, words)                                                        \
    do {                                                                                   \
        try {                                                                              \
            step;                                                                          \
            QFAIL("not refused: " #step);                                                  \
        } catch (const SiteRefused& e) {                                                   \
            QVERIFY2(e.message().contains(QLatin1String(words)), qPrintable(e.message())); \
        }                                                                                  \
    } while (false)

}  // namespace

// Runs its store tests once on a file and once on the server. A test makes a new database for each
// row, so no row sees the sites or links of another.
class SitesStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    testing::TestServer server_;
    // Counts the databases made so far, so the file names stay distinct through the whole run:
    // survey1.mdb, survey2.mdb and so on.
    int made_ = 0;

    // A new survey database (the seven tables, no site tables) on the
    // engine of the row.
    QString freshDatabase() {
        // The path returned is that of the file. A test passes it to VIMBEL_USE_ENGINE, which may
        // change it, and opens the database after that.
        QString path = dir_.filePath(QStringLiteral("survey%1.mdb").arg(++made_));
        createEmptyDatabase(path);
        return path;
    }

    // Fills the table of the _data slot that calls it, so it has to be called from one.
    void engines() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }

  private slots:
    void addEditAndRename_data() { engines(); }
    void addEditAndRename() {
        QString path = freshDatabase();
        VIMBEL_USE_ENGINE(&server_, path);
        Database db = Database::open(path);

        Site maple = site(QStringLiteral("Maple Avenue & 5th"));
        maple.street = QStringLiteral("Maple Avenue");
        maple.crossStreet = QStringLiteral("5th Street");
        maple.direction = QStringLiteral("Northbound");
        maple.latitude = 40.0150;
        maple.longitude = -105.2705;
        maple.postedLimit = 25;
        maple.corrections.angle = 12.5;
        SchoolZone zone;
        zone.limit = 20;
        QVERIFY(parseZoneHours(QStringLiteral("Mon-Fri 07:00-09:00"), zone.periods).ok);
        // The zone is copied in once its periods have been parsed; copied earlier, it would lack
        // the hours.
        maple.corrections.zone = zone;
        maple.note = QStringLiteral("Sign on the lamp post");
        addSite(db, maple);
        // Kept in lower case on purpose for the order checked at the end of this test.
        addSite(db, site(QStringLiteral("elm street")));
        // Found under another letter case, the site still has to come back exactly as it was
        // added, its zone and optional fields included.
        QCOMPARE(readSite(db, QStringLiteral("maple avenue & 5TH")), maple);

        // A name another site has, letter case and blanks aside.
        VIMBEL_REFUSED(addSite(db, site(QStringLiteral("  MAPLE avenue & 5th "))), "kept already");
        // The site to edit is found despite its letter case, so the refusal is about the new name,
        // which the other site holds.
        VIMBEL_REFUSED(editSite(db, QStringLiteral("Elm Street"), maple), "kept already");
        VIMBEL_REFUSED(editSite(db, QStringLiteral("Oak"), site(QStringLiteral("Oak"))),
                       "no site named");
        VIMBEL_REFUSED(removeSite(db, QStringLiteral("Oak")), "no site named");

        storeSurvey(db, QStringLiteral("A-1"));
        storeSurvey(db, QStringLiteral("A-2"));
        // Linked under another spelling of the name, so that the check below can tell the kept
        // name from the one passed in.
        linkSurvey(db, QStringLiteral("A-1"), QStringLiteral("MAPLE AVENUE & 5TH"));
        linkSurvey(db, QStringLiteral("A-2"), maple.name);
        QCOMPARE(siteOfSurvey(db, QStringLiteral("A-1")), maple.name);  // the kept name

        // Renamed (a change of letter case alone included): the links follow.
        Site renamed = maple;
        renamed.name = QStringLiteral("Maple Ave");
        // An edit has to overwrite a stored note with an empty one, not leave the old text
        // standing.
        renamed.note.clear();
        // The first name says which site to change, the second argument holds what it becomes, a
        // new name included.
        editSite(db, maple.name, renamed);
        QVERIFY(!readSite(db, maple.name));
        QCOMPARE(readSite(db, QStringLiteral("Maple Ave")), renamed);
        QCOMPARE(surveysAtSite(db, QStringLiteral("maple ave")),
                 (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
        // The new name equals the old one but for letter case, so the check for a name already
        // kept must not count the site being edited.
        renamed.name = QStringLiteral("MAPLE AVE");
        editSite(db, QStringLiteral("Maple Ave"), renamed);
        QCOMPARE(siteOfSurvey(db, QStringLiteral("A-2")), QStringLiteral("MAPLE AVE"));
        QCOMPARE(readSites(db).size(), size_t(2));
        // Letter case is set aside in the order as well: compared by character code, the capital M
        // of MAPLE AVE would come before the small e.
        QCOMPARE(readSites(db).front().name, QStringLiteral("elm street"));  // by name
    }

    void linkAndRemove_data() { engines(); }
    void linkAndRemove() {
        QString path = freshDatabase();
        VIMBEL_USE_ENGINE(&server_, path);
        Database db = Database::open(path);
        addSite(db, site(QStringLiteral("Maple")));
        addSite(db, site(QStringLiteral("Elm")));
        for (const char* batch : {"A-1", "A-2", "A-3"}) {
            storeSurvey(db, QLatin1String(batch));
        }
        // A link needs both ends: first the site is unknown, then the survey. Neither attempt may
        // leave a link behind, which the lists below would show.
        VIMBEL_REFUSED(linkSurvey(db, QStringLiteral("A-1"), QStringLiteral("Oak")),
                       "no site named");
        VIMBEL_REFUSED(linkSurvey(db, QStringLiteral("NONE"), QStringLiteral("Maple")),
                       "No survey is stored");

        linkSurvey(db, QStringLiteral("A-1"), QStringLiteral("Maple"));
        linkSurvey(db, QStringLiteral("A-2"), QStringLiteral("Maple"));
        linkSurvey(db, QStringLiteral("A-3"), QStringLiteral("Elm"));
        // Relinked: in place of the site it was at.
        linkSurvey(db, QStringLiteral("A-2"), QStringLiteral("Elm"));
        // A-2 was linked here first and has moved, so one survey remains. A survey is at one site
        // at a time.
        QCOMPARE(surveysAtSite(db, QStringLiteral("Maple")), QStringList{QStringLiteral("A-1")});
        QCOMPARE(surveysAtSite(db, QStringLiteral("Elm")).size(), 2);
        unlinkSurvey(db, QStringLiteral("A-3"));
        QVERIFY(!siteOfSurvey(db, QStringLiteral("A-3")));
        QCOMPARE(surveysAtSite(db, QStringLiteral("Elm")), QStringList{QStringLiteral("A-2")});

        // A survey's deletion takes its link along.
        QVERIFY(deleteSurvey(db, QStringLiteral("A-2")) > 0);
        // A-3 was unlinked and A-2 is now deleted, so Elm has no survey left though the site
        // itself stays.
        QVERIFY(surveysAtSite(db, QStringLiteral("Elm")).isEmpty());

        // The site removed, its survey stays and is linked to none.
        removeSite(db, QStringLiteral("maple"));
        QVERIFY(!readSite(db, QStringLiteral("Maple")));
        QVERIFY(!siteOfSurvey(db, QStringLiteral("A-1")));
        // A-2 went with its own deletion; A-1 outlives the site it was linked to.
        QCOMPARE(storedBatchNumbers(db),
                 (QStringList{QStringLiteral("A-1"), QStringLiteral("A-3")}));
        // Linking never touches the survey's own fields.
        Statement q(db, QStringLiteral("SELECT Location FROM Header WHERE Batch_Number = 'A-1'"));
        QVERIFY(q.step());
        QCOMPARE(q.text(0), QStringLiteral("Own location"));
    }

    // A survey without a vehicle has no first day: it comes first on either
    // engine, so that a site's latest survey is one with vehicles.
    void surveyWithoutVehiclesFirst_data() { engines(); }
    void surveyWithoutVehiclesFirst() {
        QString path = freshDatabase();
        VIMBEL_USE_ENGINE(&server_, path);
        Database db = Database::open(path);
        addSite(db, site(QStringLiteral("Maple")));
        storeSurvey(db, QStringLiteral("B-2"));
        storeSurvey(db, QStringLiteral("B-1"));
        // Takes the vehicles and leaves the Header row, so B-1 is still a stored survey and can be
        // linked.
        Statement(db, QStringLiteral("DELETE FROM Veh_Data WHERE Batch_Number = 'B-1'")).run();
        // Linked in the opposite order to the one expected, so the order of linking cannot give
        // the right answer.
        for (const char* batch : {"B-2", "B-1"}) {
            linkSurvey(db, QLatin1String(batch), QStringLiteral("Maple"));
        }
        QCOMPARE(surveysAtSite(db, QStringLiteral("Maple")),
                 (QStringList{QStringLiteral("B-1"), QStringLiteral("B-2")}));
    }

    void refused_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<Site>("refused");
        QTest::addColumn<QString>("words");
        // Takes optional values so that a row can leave out one coordinate of the pair.
        const auto at = [](std::optional<double> lat, std::optional<double> lon) {
            Site s = site(QStringLiteral("Somewhere"));
            s.latitude = lat;
            s.longitude = lon;
            return s;
        };
        Site angle = site(QStringLiteral("Steep"));
        // One degree over the largest angle allowed.
        angle.corrections.angle = 46;
        Site limit = site(QStringLiteral("Negative"));
        limit.postedLimit = -5;
        // Each row pairs a site that breaks one rule with a word its refusal has to contain. The
        // row that is not a number matters because comparisons with NaN are false, so a test for
        // values beyond the range alone would let it through.
        const std::vector<std::tuple<const char*, Site, const char*>> rows = {
            {"latitude over 90", at(90.5, 0), "latitude"},
            {"latitude under -90", at(-91, 0), "latitude"},
            {"longitude over 180", at(0, 180.01), "longitude"},
            {"longitude under -180", at(0, -200), "longitude"},
            {"latitude alone", at(40, std::nullopt), "both"},
            {"longitude alone", at(std::nullopt, -105), "both"},
            {"not a number", at(std::nan(""), 0), "latitude"},
            {"no name", site(QStringLiteral("   ")), "name"},
            {"angle over 45", angle, "45"},
            {"negative limit", limit, "limit"},
        };
        // Ten sites on two engines make twenty rows, named like "file, no name".
        for (const char* engine : {"file", "server"}) {
            for (const auto& [name, s, words] : rows) {
                QTest::addRow("%s, %s", engine, name)
                    << QString::fromLatin1(engine) << s << QString::fromLatin1(words);
            }
        }
    }
    void refused() {
        QFETCH(Site, refused);
        QFETCH(QString, words);
        QString path = freshDatabase();
        VIMBEL_USE_ENGINE(&server_, path);
        Database db = Database::open(path);
        // Gives the edit below a site to work on and shows afterwards whether a refused step
        // changed anything.
        addSite(db, site(QStringLiteral("Kept")));
        VIMBEL_REFUSED(addSite(db, refused), qPrintable(words));
        VIMBEL_REFUSED(editSite(db, QStringLiteral("Kept"), refused), qPrintable(words));
        // The whole list is compared: a refused add must not leave a second site, and a refused
        // edit must not have changed the first, not even in part.
        QCOMPARE(readSites(db), std::vector<Site>{site(QStringLiteral("Kept"))});
        // The edges themselves are on the globe.
        Site edge = site(QStringLiteral("Edge"));
        // The ranges include their ends, so -90 and 180 are accepted where -91 and 180.01 are
        // refused.
        edge.latitude = -90;
        edge.longitude = 180;
        addSite(db, edge);
        QCOMPARE(readSite(db, QStringLiteral("Edge")), edge);
    }

    void olderDatabase_data() { engines(); }
    void olderDatabase() {
        QString path = freshDatabase();
        VIMBEL_USE_ENGINE(&server_, path);
        {
            // This handle is closed at the end of the block, so the checks below read through a
            // new one what was stored before.
            Database db = Database::open(path);
            storeSurvey(db, QStringLiteral("OLD-1"));
        }
        Database db = Database::open(path);
        QVERIFY(!db.tableExists(siteTable()));
        // Without the site tables the readers answer with nothing found instead of failing on a
        // missing table.
        QVERIFY(readSites(db).empty());
        QVERIFY(!readSite(db, QStringLiteral("Maple")));
        QVERIFY(!siteOfSurvey(db, QStringLiteral("OLD-1")));
        QVERIFY(surveysAtSite(db, QStringLiteral("Maple")).isEmpty());
        unlinkSurvey(db, QStringLiteral("OLD-1"));  // nothing to do, and no table made
        QVERIFY(!db.tableExists(siteSurveyTable()));

        // The first site added makes both tables, the one for links included, before there is any
        // link to keep.
        addSite(db, site(QStringLiteral("Maple")));
        QVERIFY(db.tableExists(siteTable()));
        QVERIFY(db.tableExists(siteSurveyTable()));
        QCOMPARE(storedBatchNumbers(db), QStringList{QStringLiteral("OLD-1")});
        QCOMPARE(computeSpotSpeedStudy(db, QStringLiteral("OLD-1")).all->count, qint64(4));
        linkSurvey(db, QStringLiteral("OLD-1"), QStringLiteral("Maple"));
        QCOMPARE(surveysAtSite(db, QStringLiteral("Maple")), QStringList{QStringLiteral("OLD-1")});
    }

    void studiedAsItsSite_data() { engines(); }
    void studiedAsItsSite() {
        QString path = freshDatabase();
        VIMBEL_USE_ENGINE(&server_, path);
        Database db = Database::open(path);
        Site angled = site(QStringLiteral("Angled"));
        // The cosine of 30 degrees is about 0.866, a correction far too large for the checks below
        // to miss.
        angled.corrections.angle = 60.0 / 2;  // 30 degrees
        addSite(db, angled);
        storeSurvey(db, QStringLiteral("SITE-ONLY"));
        storeSurvey(db, QStringLiteral("OWN"));
        linkSurvey(db, QStringLiteral("SITE-ONLY"), QStringLiteral("Angled"));
        linkSurvey(db, QStringLiteral("OWN"), QStringLiteral("Angled"));
        SpotCorrections own;
        own.angle = 10;
        // A survey's own corrections take the place of its site's; the two are not combined, so
        // OWN is studied at 10 degrees and not at 30.
        keepStudyCorrections(db, QStringLiteral("OWN"), own);

        QCOMPARE(readStudyCorrections(db, QStringLiteral("SITE-ONLY")), angled.corrections);
        QCOMPARE(readStudyCorrections(db, QStringLiteral("OWN")), own);
        // The mean of 30, 40, 50 and 60 read at the angle.
        const SpotSpeedStudy siteOnly = computeSpotSpeedStudy(db, QStringLiteral("SITE-ONLY"));
        QCOMPARE(siteOnly.corrections.angle, 30.0);
        // Each speed is divided by the cosine of the angle, so the mean is too: 45 / cos 30° is
        // about 51.96. The tolerance covers rounding in floating point.
        QVERIFY(std::abs(siteOnly.all->mean - 45 / std::cos(M_PI / 6)) < 1e-9);
        const SpotSpeedStudy kept = computeSpotSpeedStudy(db, QStringLiteral("OWN"));
        // The survey's own angle gives 45 / cos 10°, about 45.69.
        QVERIFY(std::abs(kept.all->mean - 45 / std::cos(10 * M_PI / 180)) < 1e-9);

        // Unlinked, the survey is studied with no correction.
        unlinkSurvey(db, QStringLiteral("SITE-ONLY"));
        // The site's corrections are looked up through the link at the time of reading, so nothing
        // of them stays with the survey once the link is gone.
        QVERIFY(readStudyCorrections(db, QStringLiteral("SITE-ONLY")).none());
    }
};

QTEST_GUILESS_MAIN(SitesStoreTest)
#include "test_sites_store.moc"
