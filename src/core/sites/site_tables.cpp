/*
 * Turns figures already computed into rows of typed cells; nothing is counted, read or sorted
 * here. The history table and the ranked program table share one header and one row builder,
 * matched only by position, so a column added to or moved in one list needs the same change in the
 * other. Rows keep the order of the vectors they come from.
 */
#include "sites/site_tables.h"

#include <QLocale>
#include <cmath>

namespace vimbel {

namespace {

// Halves round away from zero: 34.26 becomes 342.6, then 343, then 34.3. A missing figure stays an
// empty cell, so it cannot be read as a speed of 0.
TidyCell rounded(const std::optional<double>& value) {
    return value ? TidyCell(std::round(*value * 10.0) / 10.0) : TidyCell();
}

TidyCell dateCell(const QDate& date) { return date.isValid() ? TidyCell(date) : TidyCell(); }

QStringList figureHeader() {
    return {QStringLiteral("site"),
            QStringLiteral("batch"),
            QStringLiteral("first_day"),
            QStringLiteral("last_day"),
            QStringLiteral("days"),
            QStringLiteral("vehicles"),
            QStringLiteral("average_daily_volume"),
            QStringLiteral("mean_speed"),
            QStringLiteral("p85_speed"),
            QStringLiteral("max_speed"),
            QStringLiteral("over_limit_percent"),
            QStringLiteral("over_limit_plus10_percent"),
            QStringLiteral("posted_limit"),
            QStringLiteral("top_enforcement_hour"),
            QStringLiteral("unit")};
}

std::vector<TidyCell> figureCells(const SurveyFigures& f) {
    return {f.site.isEmpty() ? TidyCell() : TidyCell(f.site),
            f.batchNumber,
            dateCell(f.firstDay),
            dateCell(f.lastDay),
            f.days,
            f.vehicles,
            rounded(f.averageDailyVolume),
            rounded(f.mean),
            rounded(f.p85),
            rounded(f.maximum),
            rounded(f.overLimitPercent),
            rounded(f.overLimitPlus10Percent),
            f.postedLimit,
            f.topEnforcementHour ? TidyCell(weekHourText(*f.topEnforcementHour)) : TidyCell(),
            f.unit};
}

}  // namespace

// Weekdays count as in Qt, 1 for Monday to 7 for Sunday. The C locale keeps the names English on
// every machine: weekday 1, hour 7 gives "Mon 07:00".
QString weekHourText(const WeekHour& hour) {
    return QLocale::c().dayName(hour.weekday, QLocale::ShortFormat) +
           QStringLiteral(" %1:00").arg(hour.hour, 2, 10, QLatin1Char('0'));
}

TidyTable siteHistoryTable(const SiteHistory& history) {
    TidyTable table;
    table.header = figureHeader();
    for (const SurveyFigures& f : history.surveys) {
        table.rows.push_back(figureCells(f));
    }
    return table;
}

TidyTable programSummaryTable(const ProgramSummary& summary) {
    TidyTable table;
    table.header = QStringList{QStringLiteral("rank")} + figureHeader();
    qint64 rank = 0;
    for (const SurveyFigures& f : summary.surveys) {
        // The rank is the row's position, from 1, so surveys with equal shares still get different
        // ranks. The braces make a list of one cell; parentheses would take the number as a size.
        std::vector<TidyCell> cells{++rank};
        const std::vector<TidyCell> rest = figureCells(f);
        cells.insert(cells.end(), rest.begin(), rest.end());
        table.rows.push_back(std::move(cells));
    }
    return table;
}

TidyTable programTotalsTable(const ProgramSummary& summary) {
    TidyTable table;
    table.header = {QStringLiteral("from"),     QStringLiteral("to"),
                    QStringLiteral("sites"),    QStringLiteral("surveys"),
                    QStringLiteral("vehicles"), QStringLiteral("over_limit"),
                    QStringLiteral("over_limit_percent")};
    table.rows.push_back({dateCell(summary.request.from), dateCell(summary.request.to),
                          summary.siteCount, qint64(summary.surveys.size()), summary.vehicles,
                          summary.overLimit, rounded(summary.overLimitPercent)});
    return table;
}

}  // namespace vimbel
