// A site's history and the program summary are their surveys' studies, one
// row each: the figures equal the study's, the summary holds the surveys with
// a day in its period, ranked by the share over the limit, and the
// comparisons take the right two surveys against the site's limit; on a
// file and on the agency's server alike.
#include "sites/site_figures.h"
#include "site_surveys.h"
#include "store/schema.h"
#include "test_server.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using vimbel::testing::planned;
using vimbel::testing::storeSurveys;

namespace {

// Takes ISO text such as "2024-03-01"; text that is no such date gives a null QDate, not an error.
QDate day(const char* iso) { return QDate::fromString(QLatin1String(iso), Qt::ISODate); }

// Keeps the order of the rows, so comparing its result checks the ranking or the date order as
// well as which surveys are there.
QStringList batchesOf(const std::vector<SurveyFigures>& surveys) {
    QStringList batches;
    for (const SurveyFigures& f : surveys) {
        batches << f.batchNumber;
    }
    return batches;
}

// Twelve significant digits, so 100.0 * 10 / 24 reads 41.6666666667 and a difference in a double's
// last bits does not count. A missing value reads "-", which keeps it apart from a real 0.
QString text(const std::optional<double>& value) {
    return value ? QString::number(*value, 'g', 12) : QStringLiteral("-");
}

// Every figure of a row, for comparing two rows whole.
QString rowText(const SurveyFigures& f) {
    QString hour = QStringLiteral("-");
    // The hour is optional: a row without one keeps the "-", otherwise it reads weekday/hour.
    if (f.topEnforcementHour) {
        hour = QStringLiteral("%1/%2").arg(f.topEnforcementHour->weekday).arg(
            f.topEnforcementHour->hour);
    }
    // Each field has a fixed place between the bars, missing ones included, so two texts are equal
    // only when the fields agree one by one. A new figure that should be compared has to be added
    // here too.
    return QStringList{f.batchNumber, f.site, f.unit, QString::number(f.postedLimit),
                       f.firstDay.toString(Qt::ISODate), f.lastDay.toString(Qt::ISODate),
                       QString::number(f.days), QString::number(f.vehicles),
                       QString::number(f.overLimitVehicles), text(f.averageDailyVolume),
                       text(f.mean), text(f.p85), text(f.maximum), text(f.overLimitPercent),
                       text(f.overLimitPlus10Percent), hour}
        .join(u'|');
}

// The totals on the first line, then one line a row in the summary's own order, so two equal texts
// also mean the same ranking.
QString summaryText(const ProgramSummary& s) {
    QString out = QStringLiteral("%1 %2 %3 %4\n")
                      .arg(s.siteCount)
                      .arg(s.vehicles)
                      .arg(s.overLimit)
                      .arg(text(s.overLimitPercent));
    for (const SurveyFigures& f : s.surveys) {
        out += rowText(f) + u'\n';
    }
    return out;
}

}  // namespace

// Tests the history, the summary and the comparisons against one database file that initTestCase
// fills once. Each test opens its own connection to it, and Qt Test runs the slots in the order
// they are declared, so a test that writes to the shared file has to take its rows out again.
// Tests that need other surveys make a database of their own, and those that compare the two
// engines use a test server when there is one. Rows are mostly compared as text, whole, so that a
// difference in one figure shows.
class SiteFiguresTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Path of the shared database, set in initTestCase; it lies in dir_ and goes when that is
    // destroyed.
    QString file_;

    // Both days belong to the period. An empty list of sites takes the surveys of all sites and
    // those at none.
    ProgramSummary summaryOf(const char* from, const char* to, QStringList sites = {}) {
        const Database db = Database::open(file_);
        return computeProgramSummary(db, {day(from), day(to), sites});
    }

  private slots:
    // Qt Test calls this once, before the first test. The tables have to exist before the surveys
    // are stored, hence the order here.
    void initTestCase() {
        file_ = dir_.filePath(QStringLiteral("program survey.mdb"));
        createEmptyDatabase(file_);
        Database db = Database::open(file_);
        storeSurveys(db);
    }

    // Each row is its survey's study, as the study itself gives it.
    void rowsAreTheStudies() {
        const Database db = Database::open(file_);
        // Asked for in lower case on purpose: the site is found all the same, and its name comes
        // back as it was stored.
        const SiteHistory history = computeSiteHistory(db, QStringLiteral("maple avenue"));
        QCOMPARE(history.site.name, QStringLiteral("Maple Avenue"));
        // In order of their dates: March, May, September.
        QCOMPARE(batchesOf(history.surveys),
                 (QStringList{QStringLiteral("MA-1"), QStringLiteral("MA-2"),
                              QStringLiteral("MA-3")}));
        // A period wide enough for all the planned surveys, the one that ends in 2025 included.
        const ProgramSummary summary = summaryOf("2000-01-01", "2100-01-01");
        QCOMPARE(qsizetype(summary.surveys.size()), qsizetype(planned().size()));
        std::vector<SurveyFigures> rows = history.surveys;
        // Three rows from the history and five from the summary, so the Maple Avenue surveys are
        // checked by both ways of reaching them.
        rows.insert(rows.end(), summary.surveys.begin(), summary.surveys.end());
        for (const SurveyFigures& row : rows) {
            const SpotSpeedStudy study = computeSpotSpeedStudy(db, row.batchNumber);
            // The study's figures are optional, so this has to hold before they are read below; a
            // failed QVERIFY leaves the test.
            QVERIFY(study.all);
            QCOMPARE(row.vehicles, study.all->count);
            QCOMPARE(row.mean, std::optional<double>(study.all->mean));
            QCOMPARE(row.p85, std::optional<double>(study.all->p85));
            QCOMPARE(row.maximum, std::optional<double>(study.all->maximum));
            // Entry 0 counts the vehicles over the limit itself, entry 2 those over the limit plus
            // 10.
            QCOMPARE(row.overLimitPercent, std::optional<double>(study.all->overLimit[0].percent));
            QCOMPARE(row.overLimitPlus10Percent,
                     std::optional<double>(study.all->overLimit[2].percent));
            QCOMPARE(row.overLimitVehicles, study.all->overLimit[0].count);
            QCOMPARE(row.averageDailyVolume, study.averageDailyVolume);
            // The limit posted for the survey, not the site's: the Maple Avenue rows carry 35, 35
            // and 25 although the site has 30.
            QCOMPARE(row.postedLimit, study.postedLimit);
            QCOMPARE(row.firstDay, study.days.front().date);
            QCOMPARE(row.lastDay, study.days.back().date);
            // Covers the fields not compared one by one above, such as the unit and the
            // enforcement hour. The site is handed over from the row itself, so this says nothing
            // about its name.
            QCOMPARE(rowText(row), rowText(surveyFiguresOf(study, row.site)));
        }
        const auto elm = std::find_if(summary.surveys.begin(), summary.surveys.end(),
                                      [](const SurveyFigures& f) {
                                          return f.batchNumber == QLatin1String("ELM-1");
                                      });
        // The site's name is checked here, against the planned one.
        QCOMPARE(elm->site, QStringLiteral("Elm Street"));
        // Days are counted with both ends, so a survey that starts and ends on 1 April has one,
        // not none.
        QCOMPARE(elm->days, qint64(1));
        QCOMPARE(history.surveys.back().days, qint64(3));  // 1 to 3 September
    }

    // Ranked by the share over the limit, the highest first; the totals are
    // the rows' own.
    void rankedWithTotals() {
        const ProgramSummary summary = summaryOf("2024-01-01", "2024-12-31");
        QCOMPARE(batchesOf(summary.surveys),
                 (QStringList{QStringLiteral("ELM-1"), QStringLiteral("MA-1"),
                              QStringLiteral("LOOSE"), QStringLiteral("MA-3"),
                              QStringLiteral("MA-2")}));
        // Not strictly falling: MA-1 and LOOSE both have 50 percent.
        for (size_t i = 1; i < summary.surveys.size(); ++i) {
            QVERIFY(*summary.surveys[i - 1].overLimitPercent >= *summary.surveys[i].overLimitPercent);
        }
        // Maple Avenue and Elm Street; LOOSE is in the summary but adds no site.
        QCOMPARE(summary.siteCount, qint64(2));
        // 4 + 6 + 2 + 6 + 6. A survey counts whole once it touches the period: the vehicle LOOSE
        // has on 1 January 2025 is among the 24.
        QCOMPARE(summary.vehicles, qint64(24));
        // Over 25 (ELM-1): all 4; over 35 (MA-1): 3 of 6, then over 30
        // (LOOSE): 1 of 2, the earlier first on the tie; over 25 (MA-3): 2;
        // over 35 (MA-2): none.
        QCOMPARE(summary.overLimit, qint64(10));
        // The share of all vehicles together, about 41.7, not the mean of the five surveys'
        // shares, which would be about 46.7.
        QCOMPARE(*summary.overLimitPercent, 100.0 * 10 / 24);
        // Site names match whatever their case. The filter drops ELM-1 and LOOSE, which leaves 3
        // surveys of 6 vehicles.
        const ProgramSummary maple = summaryOf("2024-01-01", "2024-12-31",
                                               {QStringLiteral("MAPLE AVENUE")});
        QCOMPARE(batchesOf(maple.surveys),
                 (QStringList{QStringLiteral("MA-1"), QStringLiteral("MA-3"),
                              QStringLiteral("MA-2")}));
        QCOMPARE(maple.siteCount, qint64(1));
        QCOMPARE(maple.vehicles, qint64(18));
    }

    // A survey with a day in the period is in, whichever end touches it.
    void periodEdges_data() {
        // The names and types of the columns have to match the QFETCH lines of periodEdges, which
        // runs once for each row below.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("ends on the first day")
            << "2024-03-02" << "2024-03-31" << QStringList{QStringLiteral("MA-1")};
        QTest::newRow("starts on the last day")
            << "2024-02-01" << "2024-03-01" << QStringList{QStringLiteral("MA-1")};
        QTest::newRow("a day after its end") << "2024-03-03" << "2024-03-31" << QStringList{};
        QTest::newRow("a day before its start") << "2024-02-01" << "2024-02-29" << QStringList{};
        // MA-3 runs from 1 to 3 September but has vehicles stored on the 1st and the 3rd alone. It
        // still counts for the 2nd, so the span of the survey decides, not a vehicle on the day.
        QTest::newRow("inside a survey")
            << "2024-09-02" << "2024-09-02" << QStringList{QStringLiteral("MA-3")};
        QTest::newRow("over the new year")
            << "2025-01-01" << "2025-12-31" << QStringList{QStringLiteral("LOOSE")};
    }
    void periodEdges() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, batches);
        const Database db = Database::open(file_);
        const ProgramSummary summary = computeProgramSummary(
            db, {QDate::fromString(from, Qt::ISODate), QDate::fromString(to, Qt::ISODate), {}});
        QCOMPARE(batchesOf(summary.surveys), batches);
        QCOMPARE(summary.vehicles == 0, batches.isEmpty());
        // With no vehicles the share is absent rather than 0, as there is nothing to divide by.
        QVERIFY(!summary.overLimitPercent == batches.isEmpty());
    }

    // An unknown site gives SiteRefused, whether asked for by itself or in a summary's list; a
    // comparison without two fitting surveys gives StudyRefused.
    void refused() {
        const Database db = Database::open(file_);
        QVERIFY_THROWS_EXCEPTION(SiteRefused, computeSiteHistory(db, QStringLiteral("Oak Lane")));
        QVERIFY_THROWS_EXCEPTION(
            SiteRefused, computeProgramSummary(db, {day("2024-01-01"), day("2024-12-31"),
                                                    {QStringLiteral("Oak Lane")}}));
        // The period ends before it starts.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, computeProgramSummary(db, {day("2024-12-31"), day("2024-01-01"), {}}));
        // Elm Street has a single survey at this point, so there is no pair to compare.
        const SiteHistory elm = computeSiteHistory(db, QStringLiteral("Elm Street"));
        QVERIFY_THROWS_EXCEPTION(StudyRefused, compareFirstAndLatest(db, elm));
        const SiteHistory maple = computeSiteHistory(db, QStringLiteral("Maple Avenue"));
        // MA-1 starts on this very day, so no survey ended before it.
        QVERIFY_THROWS_EXCEPTION(StudyRefused,
                                 compareBeforeAndAfter(db, maple, day("2024-03-01")));
        // MA-3, the last survey, is running on this day, so none starts on it or later.
        QVERIFY_THROWS_EXCEPTION(StudyRefused,
                                 compareBeforeAndAfter(db, maple, day("2024-09-02")));
    }

    // The survey before is the latest that ended before the treatment day, the one after is the
    // first that starts on that day or later. For 12 May that gives MA-2, which ended on the 11th,
    // rather than MA-1, and then MA-3.
    void comparisons_data() {
        QTest::addColumn<QString>("treatment");  // empty for first and latest
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("limitGiven");
        const QStringList ends{QStringLiteral("MA-1"), QStringLiteral("MA-3")};
        // Posted at 35 and 25, yet both are counted against the site's 30.
        QTest::newRow("first and latest") << QString() << "Maple Avenue" << ends << qint64(30) << true;
        QTest::newRow("treated on the second's first day")
            << "2024-05-10" << "Maple Avenue"
            << QStringList{QStringLiteral("MA-1"), QStringLiteral("MA-2")} << qint64(30) << true;
        // The second survey runs over the date: neither before nor after it.
        QTest::newRow("treated during the second")
            << "2024-05-11" << "Maple Avenue" << ends << qint64(30) << true;
        QTest::newRow("treated the day after the second")
            << "2024-05-12" << "Maple Avenue"
            << QStringList{QStringLiteral("MA-2"), QStringLiteral("MA-3")} << qint64(30) << true;
    }
    void comparisons() {
        QFETCH(QString, treatment);
        QFETCH(QString, site);
        QFETCH(QStringList, batches);
        QFETCH(qint64, limit);
        QFETCH(bool, limitGiven);
        const Database db = Database::open(file_);
        const SiteHistory history = computeSiteHistory(db, site);
        const SpotComparison c =
            treatment.isEmpty()
                ? compareFirstAndLatest(db, history)
                : compareBeforeAndAfter(db, history, QDate::fromString(treatment, Qt::ISODate));
        // The studies come with the earlier survey first, so the order is checked too.
        QStringList compared;
        for (const SpotSpeedStudy& s : c.studies) {
            compared << s.batchNumber;
        }
        QCOMPARE(compared, batches);
        QCOMPARE(c.limit, limit);
        QCOMPARE(c.limitGiven, limitGiven);
        // Two studies make one step from the first to the second.
        QCOMPARE(c.changes.size(), size_t(1));
    }

    // A site with no limit of its own counts against the first survey's.
    void withoutASiteLimit() {
        Database db = Database::open(file_);
        // Posted at 20 where ELM-1 has 25, so the limit found below shows which survey it came
        // from. The Location differs from the site's name; it is linkSurvey that puts the survey
        // at Elm Street.
        Statement(db, QStringLiteral("INSERT INTO Header (Batch_Number, Location, Date, Time, "
                                     "Violation_Alert, Radar_Mode) VALUES ('ELM-2', 'Elm', "
                                     "'06/01/2026', '08:00', '20', 'MPH')"))
            .run();
        Statement(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                     "Speed, Time, Date) VALUES ('ELM-2', 0, '+', 30, '09:00', "
                                     "'2026-06-01')"))
            .run();
        linkSurvey(db, QStringLiteral("ELM-2"), QStringLiteral("Elm Street"));
        const SpotComparison c =
            compareFirstAndLatest(db, computeSiteHistory(db, QStringLiteral("Elm Street")));
        QCOMPARE(c.studies.back().batchNumber, QStringLiteral("ELM-2"));
        QCOMPARE(c.limit, qint64(25));
        // Tells a limit borrowed from a survey from one the site has itself.
        QVERIFY(!c.limitGiven);
        // Takes the link, the vehicle and the header out again, so the tests after this one find
        // the shared file as initTestCase left it.
        unlinkSurvey(db, QStringLiteral("ELM-2"));
        Statement(db, QStringLiteral("DELETE FROM Veh_Data WHERE Batch_Number = 'ELM-2'")).run();
        Statement(db, QStringLiteral("DELETE FROM Header WHERE Batch_Number = 'ELM-2'")).run();
    }

    // No site kept at all: every survey, none at a site.
    void databaseWithoutSites() {
        // A file of its own, as the shared one already has sites.
        const QString plain = dir_.filePath(QStringLiteral("plain.mdb"));
        createEmptyDatabase(plain);
        Database db = Database::open(plain);
        Statement(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                     "Violation_Alert, Radar_Mode) VALUES ('P-1', '06/01/2024', "
                                     "'08:00', '30', 'MPH')"))
            .run();
        Statement(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                     "Speed, Time, Date) VALUES ('P-1', 0, '+', 33, '09:00', "
                                     "'2024-06-01')"))
            .run();
        const ProgramSummary s = computeProgramSummary(db, {day("2024-01-01"), day("2024-12-31"), {}});
        QCOMPARE(batchesOf(s.surveys), QStringList{QStringLiteral("P-1")});
        QCOMPARE(s.siteCount, qint64(0));
        QCOMPARE(s.overLimit, qint64(1));
        // Computing the summary only reads: it copes without the site table and does not create
        // it.
        QVERIFY(!db.tableExists(siteTable()));
    }

    // Enough surveys to be studied several at once: each row is still its
    // own survey's study, in the same order, on either engine.
    void manySurveys() {
        testing::TestServer server;
        QStringList addresses{dir_.filePath(QStringLiteral("many surveys.mdb"))};
        createEmptyDatabase(addresses.front());
        // Without a server the file alone is tested, and the comparison of the two texts at the
        // end is left out.
        if (server.available()) {
            addresses << server.surveyDatabase();
        }
        QStringList texts;
        for (const QString& address : addresses) {
            Database db = Database::open(address);
            Site site;
            site.name = QStringLiteral("Oak Lane");
            addSite(db, site);
            Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                                "Violation_Alert, Radar_Mode) VALUES (?1, "
                                                "'01/01/2024', '08:00', '30', 'MPH')"));
            Statement vehicle(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                                 "Veh_Direction, Speed, Time, Date) VALUES (?1, "
                                                 "?2, '+', ?3, '09:00', ?4)"));
            for (int i = 0; i < 70; ++i) {
                // Padded to two digits, as in OAK-07, so the names sort as the numbers do.
                const QString batch = QStringLiteral("OAK-%1").arg(i, 2, 10, QLatin1Char('0'));
                header.bind(1, batch).run();
                for (int v = 0; v < 3; ++v) {
                    // Speeds from 20 to 44: survey 1 gets 27, 32 and 37, two of them over 30.
                    // Three vehicles allow just four different shares, so many of the 70 surveys
                    // tie and their order has to be settled the same way each time.
                    vehicle.bind(1, batch).bind(2, qint64(v)).bind(3, qint64(20 + (i * 7 + v * 5) % 25));
                    // The days run backwards: OAK-00 is on 10 March, OAK-69 on 1 January. The
                    // header's date is the same for all, so an order by batch, by header or by
                    // insertion would show.
                    vehicle.bind(4, QDate(2024, 1, 1).addDays(69 - i).toString(Qt::ISODate)).run();
                }
                // The 35 even surveys go to the site, the odd ones stay at none.
                if (i % 2 == 0) {
                    linkSurvey(db, batch, site.name);
                }
            }
            const ProgramSummary summary =
                computeProgramSummary(db, {day("2024-01-01"), day("2024-12-31"), {}});
            QCOMPARE(summary.surveys.size(), size_t(70));
            for (const SurveyFigures& row : summary.surveys) {
                // Studied again one at a time, to compare with the row from the summary of all 70.
                QCOMPARE(rowText(row), rowText(surveyFiguresOf(
                                           computeSpotSpeedStudy(db, row.batchNumber), row.site)));
            }
            const SiteHistory history = computeSiteHistory(db, site.name);
            QCOMPARE(history.surveys.size(), size_t(35));
            // OAK-68 is on 2 January, the earliest of the even ones, although it was stored last
            // among them.
            QCOMPARE(history.surveys.front().batchNumber, QStringLiteral("OAK-68"));
            QCOMPARE(history.surveys.back().batchNumber, QStringLiteral("OAK-00"));
            texts << summaryText(summary);
        }
        if (texts.size() == 2) {
            QCOMPARE(texts[1], texts[0]);
        }
    }

    void bothEnginesGiveOneSummary() {
        testing::TestServer server;
        if (!server.available()) {
            QSKIP(qPrintable(server.whyNot()));
        }
        const QString address = server.surveyDatabase();
        {
            // The inner block closes this connection before the tests below open the database
            // anew.
            Database db = Database::open(address);
            storeSurveys(db);
        }
        // In the second period MA-2 comes in by its last day and LOOSE whole, while MA-1 and ELM-1
        // fall out.
        for (const auto& [from, to] : {std::pair{"2024-01-01", "2024-12-31"},
                                       std::pair{"2024-05-11", "2025-01-01"}}) {
            const Database file = Database::open(file_);
            const Database onServer = Database::open(address);
            const ProgramRequest request{day(from), day(to), {}};
            QCOMPARE(summaryText(computeProgramSummary(onServer, request)),
                     summaryText(computeProgramSummary(file, request)));
        }
        const Database file = Database::open(file_);
        const Database onServer = Database::open(address);
        const SiteHistory a = computeSiteHistory(file, QStringLiteral("Maple Avenue"));
        const SiteHistory b = computeSiteHistory(onServer, QStringLiteral("Maple Avenue"));
        // Has to come before the loop, which uses one index for both lists.
        QCOMPARE(a.surveys.size(), b.surveys.size());
        for (size_t i = 0; i < a.surveys.size(); ++i) {
            QCOMPARE(rowText(b.surveys[i]), rowText(a.surveys[i]));
        }
        // Each history goes with the database it was read from; the date compares MA-1 with MA-2.
        QCOMPARE(compareBeforeAndAfter(onServer, b, day("2024-05-10")).changes.front().p85Change,
                 compareBeforeAndAfter(file, a, day("2024-05-10")).changes.front().p85Change);
    }
};

// Runs the tests with no GUI application. The moc file is included after it because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(SiteFiguresTest)
#include "test_site_figures.moc"
