// The printed pages of a site's history and of the program summary, read
// back from the PDF with pdftotext: the site's details, each survey's row,
// the trend chart's legend, the totals and the ranking; a site without a
// counted vehicle and a period without a survey say so; a long name beyond
// ASCII comes through whole, and a long history flows onto a second page.
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/report_program_summary.h"
#include "reports/report_site_history.h"

#include "../support/pdf_text.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

// Serves as both the site's name and the site of each survey. The history test looks for it in one
// piece, so a lost letter or a line break within it fails the check.
const QString kSite = QStringLiteral("Ærøskøbing Straße at Løvenborg Allé, by the school");

// The other figures follow from the arguments, for 1200 vehicles over seven days counting both
// ends. One percent is 12 vehicles, so over = 40 gives 480, and 1200 / 7 is the 171.4 a day.
SurveyFigures figures(const QString& batch, const QDate& first, double p85, double over) {
    SurveyFigures f;
    f.batchNumber = batch;
    f.site = kSite;
    f.unit = QStringLiteral("KPH");
    f.postedLimit = 50;
    f.firstDay = first;
    f.lastDay = first.addDays(6);
    f.days = 7;
    f.vehicles = 1200;
    f.overLimitVehicles = qint64(over * 12);
    f.averageDailyVolume = 171.4;
    f.mean = p85 - 8;
    f.p85 = p85;
    f.maximum = p85 + 20;
    f.overLimitPercent = over;
    f.overLimitPlus10Percent = over / 3;
    return f;
}

// Surveys start three months apart, S-1 on 2020-03-01 and S-2 on 2020-06-01, with falling speeds
// and shares. The share drops one point a survey: the fortieth has 1 %, and a forty-second would
// go below zero.
SiteHistory history(int surveys) {
    SiteHistory h;
    h.site.name = kSite;
    h.site.street = QStringLiteral("Straße");
    h.site.latitude = 54.889;
    h.site.longitude = 10.397;
    h.site.postedLimit = 50;
    for (int i = 0; i < surveys; ++i) {
        h.surveys.push_back(figures(QStringLiteral("S-%1").arg(i + 1), QDate(2020, 3, 1).addMonths(3 * i),
                                    58.0 - i * 0.5, 40.0 - i));
    }
    return h;
}

// A failed write gives an empty text, so the caller's search for a phrase fails.
QString textOf(const PageBuilder& vp, const QString& path) {
    if (!writePdf(vp.document(), path, std::nullopt).ok) {
        return {};
    }
    return testing::pdfText(path, testing::PdfReading::Layout);
}

}  // namespace

// The tests share one temporary directory, removed with the object, so each PDF needs its own
// name; the survey count keeps the history rows apart.
class SitePagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

  private slots:
    void history_data() {
        QTest::addColumn<int>("surveys");
        QTest::addColumn<int>("pages");
        QTest::newRow("no survey") << 0 << 1;
        QTest::newRow("four surveys") << 4 << 1;
        QTest::newRow("forty surveys") << 40 << 2;
    }
    void history() {
        QFETCH(int, surveys);
        QFETCH(int, pages);
        PageBuilder vp;
        // The leading colons are needed: inside the class, plain history means the test slot,
        // which hides the helper.
        writeSiteHistoryDocument(vp, ::history(surveys), {}, QDate(2027, 1, 5));
        QCOMPARE(vp.pageCount(), pages);
        const QString text = textOf(vp, dir_.filePath(QStringLiteral("history %1.pdf").arg(surveys)));
        QVERIFY2(text.contains(QStringLiteral("Site: ") + kSite), qPrintable(text));
        QVERIFY(text.contains("Site History"));
        // Layout reading pads columns with a varying number of spaces, hence the " +" between the
        // parts.
        QVERIFY(text.contains(
            QRegularExpression("Latitude: 54.889000 +Longitude: 10.397000 +Posted limit: 50")));
        QVERIFY(text.contains(QStringLiteral("%1 survey(s) at the site.").arg(surveys)));
        if (surveys == 0) {
            QVERIFY(text.contains("No survey at the site counted a vehicle: no trend to show."));
            return;
        }
        // The first survey has p85 58 and share 40: mean 58 - 8 = 50.0, maximum 58 + 20 = 78.0,
        // and 40 / 3 = 13.3 for the limit plus 10.
        QVERIFY(text.contains(QRegularExpression(
            "S-1 +2020-03-01 +2020-03-07 +7 +1200 +171.4 +50.0 +58.0 +78.0 +40.0 +13.3 +50")));
        QVERIFY(text.contains("85th percentile (KPH), scale left"));
        QVERIFY(text.contains("Share over the limit (%), scale right"));
        // Both markers take the same number, giving "page 2 of 2" for forty surveys; a single page
        // may go without the line.
        QVERIFY(text.contains(QStringLiteral("page %1 of %1").arg(pages)) || pages == 1);
    }

    void programSummary() {
        ProgramSummary summary;
        summary.request = {QDate(2024, 1, 1), QDate(2024, 12, 31), {}};
        summary.surveys = ::history(3).surveys;
        // Renaming the middle survey makes two sites out of three surveys.
        summary.surveys[1].site = QStringLiteral("Elm Street");
        // The totals are set by hand and must agree with the surveys: 3 * 1200 = 3600 vehicles,
        // 480 + 468 + 456 = 1404 over the limit, and 1404 / 3600 = 39.0 %.
        summary.siteCount = 2;
        summary.vehicles = 3600;
        summary.overLimit = 1404;
        summary.overLimitPercent = 39.0;
        PageBuilder vp;
        writeProgramSummaryDocument(vp, summary, {::history(2)}, QDate(2027, 1, 5));
        QCOMPARE(vp.pageCount(), 2);
        const QString text = textOf(vp, dir_.filePath(QStringLiteral("program.pdf")));
        QVERIFY2(text.contains("Program Summary"), qPrintable(text));
        QVERIFY(text.contains("Period: 2024-01-01 to 2024-12-31"));
        QVERIFY(text.contains("Sites: 2"));
        QVERIFY(text.contains("Surveys: 3"));
        QVERIFY(text.contains("Vehicles: 3,600"));
        QVERIFY(text.contains("Share over the limit: 39.0 % (1,404 vehicles)"));
        QVERIFY2(text.contains(QRegularExpression("2 +Elm Street +S-2 +2020-06-01")), qPrintable(text));
        QVERIFY(text.contains("page 2 of 2"));
        QVERIFY(text.contains("Site History"));

        ProgramSummary none;
        none.request = {QDate(2030, 1, 1), QDate(2030, 1, 31), {QStringLiteral("Elm Street")}};
        // A fresh builder keeps the pages of the first summary out of this document.
        PageBuilder empty;
        writeProgramSummaryDocument(empty, none, {}, QDate(2027, 1, 5));
        const QString nothing = textOf(empty, dir_.filePath(QStringLiteral("none.pdf")));
        QVERIFY(nothing.contains("Sites asked for: Elm Street"));
        QVERIFY(nothing.contains("Share over the limit: no vehicle counted"));
        QVERIFY(nothing.contains("No survey has a day in the period."));
    }
};

QTEST_MAIN(SitePagesTest)
#include "test_site_pages.moc"
