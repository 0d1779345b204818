/*
 * Draws the program summary onto a PageBuilder: a title, the totals, a ranked table of surveys,
 * then a site history for each entry in sitePages. The whole layout runs up to twice, because the
 * number of pages is known only after a pass has ended and the running line has to name it. Both
 * passes read the same summary and histories, so they break into pages alike. The steps that
 * begin, title and end the document are those of the site history report, which also writes the
 * site pages.
 */
#include "reports/report_program_summary.h"

#include "pages/page_builder.h"
#include "reports/report_frame.h"
#include "reports/report_site_history.h"
#include "sites/site_tables.h"

#include <QLocale>

namespace vimbel {

namespace {

// The room left under a table.
constexpr double kTableGap = 216;

QString periodText(const ProgramRequest& request) {
    return QStringLiteral("%1 to %2").arg(request.from.toString(Qt::ISODate),
                                          request.to.toString(Qt::ISODate));
}

void writeSummaryBody(PageBuilder& vp, const ProgramSummary& summary) {
    // Thousands grouped, as a council reads them.
    QLocale c = QLocale::c();
    // The C locale leaves out group separators by default. Resetting the options brings them back,
    // so 12345 prints as 12,345 whatever the machine's own locale.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    vp.setTextSize(11);
    vp.setBold(true);
    vp.writeLine(QStringLiteral("Period: ") + periodText(summary.request));
    vp.setBold(false);
    vp.setTextSize(10);
    if (!summary.request.sites.isEmpty()) {
        vp.writeLine(QStringLiteral("Sites asked for: ") +
                     summary.request.sites.join(QStringLiteral(", ")));
    }
    vp.writeLine(QStringLiteral("Sites: %1").arg(summary.siteCount));
    vp.writeLine(QStringLiteral("Surveys: %1").arg(summary.surveys.size()));
    vp.writeLine(QStringLiteral("Vehicles: %1").arg(c.toString(summary.vehicles)));
    vp.writeLine(QStringLiteral("Share over the limit: ") +
                 (summary.overLimitPercent
                      ? QStringLiteral("%1 % (%2 vehicles)")
                            .arg(figureText(summary.overLimitPercent), c.toString(summary.overLimit))
                      : QStringLiteral("no vehicle counted")));
    vp.setCursorY(vp.cursorY() + 144);
    if (summary.surveys.empty()) {
        vp.writeLine(QStringLiteral("No survey has a day in the period."));
        return;
    }
    vp.setTextSize(11);
    vp.setBold(true);
    vp.writeLine(QStringLiteral("Surveys Ranked by the Share over the Limit"));
    vp.setBold(false);
    std::vector<QStringList> rows;
    qint64 rank = 0;
    QStringList units;
    for (const SurveyFigures& f : summary.surveys) {
        // Ranks follow the order of summary.surveys, which has to arrive already sorted, since
        // nothing is sorted here. Equal shares still get different ranks. These thirteen cells
        // must stay in step with the thirteen captions and thirteen widths passed below.
        rows.push_back({QString::number(++rank), f.site, f.batchNumber,
                        f.firstDay.toString(Qt::ISODate), f.lastDay.toString(Qt::ISODate),
                        QString::number(f.days), figureText(f.averageDailyVolume),
                        figureText(f.mean), figureText(f.p85), figureText(f.overLimitPercent),
                        figureText(f.overLimitPlus10Percent), figureText(f.maximum),
                        f.topEnforcementHour ? weekHourText(*f.topEnforcementHour) : QString()});
        // Keeps each unit once, in order of first appearance, so that surveys in two different
        // units give a note with both joined by "or".
        if (!units.contains(f.unit)) {
            units << f.unit;
        }
    }
    writeShadedTable(vp,
                   {QStringLiteral("Rank"), QStringLiteral("Site"), QStringLiteral("Batch"),
                    QStringLiteral("First day"), QStringLiteral("Last day"),
                    QStringLiteral("Days"), QStringLiteral("Volume"), QStringLiteral("Mean"),
                    QStringLiteral("85th"), QStringLiteral("% over"),
                    QStringLiteral("% over+10"), QStringLiteral("Max"),
                    QStringLiteral("Top hour")},
                   std::move(rows),
                   {420, 1150, 850, 950, 950, 420, 650, 560, 560, 700, 1100, 500, 900}, 5, 8);
    vp.setCursorY(vp.cursorY() + kTableGap);
    vp.setTextSize(8);
    vp.writeLine(QStringLiteral("Speeds in %1. Volume: the average daily volume over whole days. "
                                "Shares over each survey's posted limit. Top hour: the hour of "
                                "the week with the most vehicles more than 10 over per week.")
                     .arg(units.join(QStringLiteral(" or "))));
    vp.setTextSize(9);
}

}  // namespace

QString programSummaryTitle() { return QStringLiteral("Program Summary"); }

void writeProgramSummaryDocument(PageBuilder& vp, const ProgramSummary& summary,
                                 const std::vector<SiteHistory>& sitePages, const QDate& today) {
    const QString id = programSummaryTitle() + QStringLiteral(", ") + periodText(summary.request);
    // With three pages, the first pass writes "page %d" and sets pages to 3, and the second writes
    // "page %d of 3". A document of one page stops after the first pass and names no total.
    for (int pass = 0, pages = 0; pass < 2; ++pass) {
        if (!beginSiteDocument(vp, programSummaryTitle())) {
            return;
        }
        writeSiteTitle(vp, programSummaryTitle(), periodText(summary.request));
        writeSummaryBody(vp, summary);
        for (const SiteHistory& history : sitePages) {
            // The empty comparison holds a null pointer, so the history's comparison section is
            // skipped.
            writeSiteHistoryPages(vp, history, {});
        }
        endSiteDocument(vp, today, id, pages);
        if (vp.pageCount() <= 1) {
            break;
        }
        pages = vp.pageCount();
    }
}

}  // namespace vimbel
