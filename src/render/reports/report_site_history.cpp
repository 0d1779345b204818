/*
 * Writes a site's history either as a document of its own or as pages inside a document that is
 * already open. Both ways share one body: site details, survey table, trend chart and, if there is
 * one, a comparison. The functions pass no layout state to each other; they share the
 * PageBuilder's cursor, margins, text size and colours, so each must leave these as the next
 * expects. The document form repeats its layout when there is more than one page, to get the page
 * total into the running line. The begin, title and end functions here also serve the program
 * summary.
 */
#include "reports/report_site_history.h"

#include "pages/page_builder.h"
#include "reports/report_frame.h"
#include "sites/site_tables.h"
#include "stats/spot_tables.h"

#include <algorithm>
#include <cmath>

namespace vimbel {

namespace {

// Lengths are in page units of 1440 to the inch, so this margin is three quarters of an inch and
// the chart below is two inches high.
constexpr double kMargin = 1080;
constexpr double kGap = 216;
constexpr double kChartHeight = 2880;
const QColor kP85Colour(0, 70, 160);
const QColor kShareColour(190, 30, 30);

// The running line is split at bars into left, centre and right, and "%d" stands for the page
// number. A site named "Main|5th" would therefore shift the parts, so it is written as "Main/5th",
// and a "%d" in a name is broken up with a space.
QString runningLinePart(QString text) {
    text.replace(u'|', u'/');
    text.replace(QStringLiteral("%d"), QStringLiteral("% d"));
    return text;
}

void writeRule(PageBuilder& vp) {
    const double y = vp.cursorY() + 72;
    vp.setLineColour(Qt::black);
    vp.setLineWidth(20);
    vp.drawSegment(vp.leftMargin(), y, vp.pageSize().width() - vp.rightMargin(), y);
    vp.setCursorX(vp.leftMargin());
    vp.setCursorY(y + 144);
}

// Leaves the text at size 9 and not bold, which is what the text after a heading starts from.
void sectionTitle(PageBuilder& vp, const QString& title) {
    vp.setCursorX(vp.leftMargin());
    vp.setTextSize(11);
    vp.setBold(true);
    vp.writeLine(title);
    vp.setBold(false);
    vp.setTextSize(9);
}

// A block that fits exactly stays on the page. The check is made once, so a block taller than a
// page is not divided. Text size and colours are left alone; only the cursor moves.
void makeRoom(PageBuilder& vp, double height) {
    if (vp.cursorY() + height > vp.pageSize().height() - vp.bottomMargin()) {
        vp.newPage();
        vp.setCursorX(vp.leftMargin());
        vp.setCursorY(vp.topMargin());
    }
}

// Empty fields are left out together with their captions. With all three empty the result is
// empty, and the caller then writes no line.
QString siteDetails(const Site& site) {
    QStringList parts;
    if (!site.street.isEmpty()) {
        parts << QStringLiteral("Street: ") + site.street;
    }
    if (!site.crossStreet.isEmpty()) {
        parts << QStringLiteral("Cross street: ") + site.crossStreet;
    }
    if (!site.direction.isEmpty()) {
        parts << QStringLiteral("Direction of travel: ") + site.direction;
    }
    return parts.join(QStringLiteral("   "));
}

QString placeText(const Site& site) {
    QStringList parts;
    // The position is written only when both coordinates are set. The posted limit below is added
    // in either case, so the text is never empty.
    if (site.latitude && site.longitude) {
        parts << QStringLiteral("Latitude: %1   Longitude: %2")
                     .arg(QString::number(*site.latitude, 'f', 6),
                          QString::number(*site.longitude, 'f', 6));
    }
    parts << QStringLiteral("Posted limit: ") +
                 (site.postedLimit ? QString::number(*site.postedLimit)
                                   : QStringLiteral("each survey's own"));
    return parts.join(QStringLiteral("   "));
}

// One series of the trend: a point per survey with a value.
struct Series {
    QString name;
    QColor colour;
    std::vector<std::pair<QDate, double>> points;
};

// The trend of the site's surveys, by date across, each series on its own
// scale from 0 to its largest value (rounded up), the scales left and right.
void writeTrendChart(PageBuilder& vp, const SiteHistory& history) {
    // A survey adds a point to a series only if it has that figure and a valid first day, so the
    // two series can differ in length. Points keep the order of history.surveys, and the axis
    // takes its ends from the first and last 85th percentile points, so the surveys must come in
    // date order.
    Series p85{QStringLiteral("85th percentile"), kP85Colour, {}};
    Series share{QStringLiteral("Share over the limit (%)"), kShareColour, {}};
    for (const SurveyFigures& f : history.surveys) {
        if (f.p85 && f.firstDay.isValid()) {
            p85.points.push_back({f.firstDay, *f.p85});
        }
        if (f.overLimitPercent && f.firstDay.isValid()) {
            share.points.push_back({f.firstDay, *f.overLimitPercent});
        }
    }
    if (p85.points.empty()) {
        vp.writeLine(QStringLiteral("No survey at the site counted a vehicle: no trend to show."));
        return;
    }
    const QString unit = history.surveys.front().unit;
    p85.name += QStringLiteral(" (%1)").arg(unit);
    // Reserves 2880 for the chart and 900 for its heading, dates and legend, so that these stay
    // together. It has to come before the edges are worked out, because it may move the cursor to
    // a new page.
    makeRoom(vp, kChartHeight + 900);
    sectionTitle(vp, QStringLiteral("Trend by Survey Date"));
    vp.setTextSize(8);
    // The 720 on either side of the box is room for the scale figures.
    const double left = vp.leftMargin() + 720;
    const double right = vp.pageSize().width() - vp.rightMargin() - 720;
    const double top = vp.cursorY() + 120;
    const double bottom = top + kChartHeight;
    const QDate first = p85.points.front().first;
    const QDate last = p85.points.back().first;
    // Surveys that all start on one day are 0 days apart; the minimum of 1 keeps the divisor from
    // being zero.
    const double span = std::max<qint64>(1, first.daysTo(last));
    // Places a date in proportion to the days since the first: 10 days into a span of 40 is a
    // quarter of the way across. When first and last are the same day, the point stands in the
    // middle.
    const auto xOf = [&](const QDate& date) {
        if (first == last) {
            return (left + right) / 2;
        }
        return left + (right - left) * double(first.daysTo(date)) / span;
    };
    // Rounds the largest value up to the next ten: 43.2 gives 50, while 50 stays 50. A series that
    // is empty or all zero gets 10, so the division by the scale below stays defined.
    const auto scaleOf = [](const Series& s) {
        double most = 0;
        for (const auto& point : s.points) {
            most = std::max(most, point.second);
        }
        return most <= 0 ? 10.0 : std::ceil(most / 10.0) * 10.0;
    };
    vp.setBoxFill(BoxFill::None);
    vp.setLineColour(Qt::black);
    vp.setLineWidth(10);
    vp.drawBox(left, top, right, bottom);
    // Aligns a text by measuring it and shifting the cursor, so the text size has to be set before
    // the call. It leaves the cursor at the text it wrote, not where it was before.
    const auto label = [&vp](double x, double y, const QString& text, TextAlign align) {
        const double width = vp.textWidthOf(text);
        vp.setCursorX(align == TextAlign::Right    ? x - width
                      : align == TextAlign::Centre ? x - width / 2
                                                   : x);
        vp.setCursorY(y);
        vp.writeLine(text);
    };
    const double textHeight = vp.textHeightOf(QStringLiteral("0"));
    std::vector<std::pair<const Series*, double>> scales = {{&p85, scaleOf(p85)},
                                                            {&share, scaleOf(share)}};
    // The first series has its scale on the left and the second on the right. The second is drawn
    // later, so it lies on top where the two cross.
    for (size_t s = 0; s < scales.size(); ++s) {
        const Series& series = *scales[s].first;
        const double scale = scales[s].second;
        vp.setTextColour(series.colour);
        // Three figures per scale, at the foot, the middle and the top: a scale of 50 gives 0, 25
        // and 50. Taking off half the text height centres each figure on its level.
        for (int tick = 0; tick <= 2; ++tick) {
            const double value = scale * tick / 2;
            const double y = bottom - (bottom - top) * tick / 2 - textHeight / 2;
            label(s == 0 ? left - 60 : right + 60, y, QString::number(value),
                  s == 0 ? TextAlign::Right : TextAlign::Left);
        }
        vp.setLineColour(series.colour);
        vp.setLineWidth(24);
        vp.setBoxFill(BoxFill::Solid);
        vp.setFillColour(series.colour);
        for (size_t i = 0; i < series.points.size(); ++i) {
            const double x = xOf(series.points[i].first);
            // A value of 40 on a scale of 50 stands at four fifths of the height, 2304 of the 2880
            // above the foot.
            const double y = bottom - (bottom - top) * series.points[i].second / scale;
            // The first point has nothing before it to be joined to, so it gets a marker and no
            // line. A series of one point is a single square.
            if (i > 0) {
                const double px = xOf(series.points[i - 1].first);
                const double py = bottom - (bottom - top) * series.points[i - 1].second / scale;
                vp.drawSegment(px, py, x, y);
            }
            vp.drawBox(x - 50, y - 50, x + 50, y + 50);
        }
    }
    // The series colours stay set on the page builder, so black has to be restored before the
    // dates are written.
    vp.setTextColour(Qt::black);
    vp.setLineColour(Qt::black);
    // The dates along the foot: the first, the last and the one between.
    label(left, bottom + 40, first.toString(Qt::ISODate), TextAlign::Left);
    if (first != last) {
        label(right, bottom + 40, last.toString(Qt::ISODate), TextAlign::Right);
    }
    // The labels have left the cursor elsewhere. The legend starts 20 below the date labels, which
    // stand 40 under the box and are textHeight high.
    vp.setCursorX(vp.leftMargin());
    vp.setCursorY(bottom + 60 + textHeight);
    for (const Series* series : {&p85, &share}) {
        vp.setTextColour(series->colour);
        vp.writeLine(QStringLiteral("\u25A0 ") + series->name +
                     (series == &p85 ? QStringLiteral(", scale left") : QStringLiteral(", scale right")));
    }
    vp.setTextColour(Qt::black);
    vp.setTextSize(9);
    vp.setCursorY(vp.cursorY() + kGap);
}

void writeComparison(PageBuilder& vp, const HistoryComparison& shown) {
    // Without a comparison nothing is written, not even the heading.
    if (!shown.comparison) {
        return;
    }
    const SpotComparison& c = *shown.comparison;
    makeRoom(vp, 2400);
    sectionTitle(vp, shown.title);
    QStringList batches;
    for (const SpotSpeedStudy& s : c.studies) {
        batches << s.batchNumber;
    }
    // The first study is the one the rest are compared with: batches A, B and C give "B, C against
    // A."
    vp.writeLine(QStringLiteral("%1 against %2.").arg(batches.mid(1).join(QStringLiteral(", ")),
                                                       batches.value(0)));
    vp.writeLine(comparisonLimitText(c) + u'.');
    vp.setBold(true);
    for (const QString& warning : c.warnings) {
        vp.writeLine(QStringLiteral("Warning: ") + warning);
    }
    vp.setBold(false);
    const CsvTable table = comparisonTable(c);
    const double width = vp.pageSize().width() - vp.leftMargin() - vp.rightMargin();
    // The first column has a fixed width and the rest is shared equally. On a page 12240 wide with
    // margins of 1080 that leaves 6120, so a header of four columns gives three of 2040. The
    // minimum of 1 avoids dividing by zero for a header of one column, and rounding down keeps the
    // sum within the width.
    const double firstWidth = 3960;
    const double other =
        std::floor((width - firstWidth) / double(std::max<qsizetype>(1, table.header.size() - 1)));
    std::vector<double> widths{firstWidth};
    for (qsizetype i = 1; i < table.header.size(); ++i) {
        widths.push_back(other);
    }
    writeShadedTable(vp, table.header, table.rows, widths, 1, 9);
    vp.setCursorY(vp.cursorY() + kGap);
}

void writeHistoryBody(PageBuilder& vp, const SiteHistory& history,
                      const HistoryComparison& comparison) {
    vp.setTextSize(10);
    vp.setBold(true);
    vp.writeLine(QStringLiteral("Site: ") + history.site.name);
    vp.setBold(false);
    if (const QString details = siteDetails(history.site); !details.isEmpty()) {
        vp.writeLine(details);
    }
    vp.writeLine(placeText(history.site));
    if (!history.site.note.isEmpty()) {
        vp.writeLine(QStringLiteral("Note: ") + history.site.note);
    }
    vp.writeLine(QStringLiteral("%1 survey(s) at the site.").arg(history.surveys.size()));
    writeRule(vp);
    sectionTitle(vp, QStringLiteral("Surveys by Date"));
    std::vector<QStringList> rows;
    for (const SurveyFigures& f : history.surveys) {
        // The order of these thirteen cells must match the captions and the widths below. Missing
        // figures become empty cells, so a row keeps its full length.
        rows.push_back({f.batchNumber, f.firstDay.toString(Qt::ISODate),
                        f.lastDay.toString(Qt::ISODate), QString::number(f.days),
                        QString::number(f.vehicles), figureText(f.averageDailyVolume),
                        figureText(f.mean), figureText(f.p85), figureText(f.maximum),
                        figureText(f.overLimitPercent), figureText(f.overLimitPlus10Percent),
                        QString::number(f.postedLimit),
                        f.topEnforcementHour ? weekHourText(*f.topEnforcementHour) : QString()});
    }
    // Stays empty for a site without surveys, and the note under the table is then left out, as it
    // would have no unit to name.
    const QString unit = history.surveys.empty() ? QString() : history.surveys.front().unit;
    writeShadedTable(vp,
                   {QStringLiteral("Batch"), QStringLiteral("First day"),
                    QStringLiteral("Last day"), QStringLiteral("Days"),
                    QStringLiteral("Vehicles"), QStringLiteral("Volume"), QStringLiteral("Mean"),
                    QStringLiteral("85th"), QStringLiteral("Max"), QStringLiteral("% over"),
                    QStringLiteral("% over+10"), QStringLiteral("Limit"),
                    QStringLiteral("Top hour")},
                   std::move(rows),
                   {1000, 950, 950, 450, 700, 700, 600, 600, 550, 700, 1100, 500, 950}, 3, 8);
    vp.setCursorY(vp.cursorY() + kGap);
    if (!unit.isEmpty()) {
        vp.setTextSize(8);
        vp.writeLine(QStringLiteral("Speeds in %1. Volume: the average daily volume over whole "
                                    "days. Shares over each survey's posted limit. Top hour: the "
                                    "hour of the week with the most vehicles more than 10 over "
                                    "per week.")
                         .arg(unit));
        vp.setTextSize(9);
        vp.setCursorY(vp.cursorY() + kGap);
    }
    writeTrendChart(vp, history);
    writeComparison(vp, comparison);
}

}  // namespace

QString siteHistoryTitle() { return QStringLiteral("Site History"); }

// A missing value gives an empty text, while a measured zero gives "0.0", so the two stay apart in
// the tables. 42.37 gives "42.4".
QString figureText(const std::optional<double>& value) {
    return value ? QString::number(*value, 'f', 1) : QString();
}

bool beginSiteDocument(PageBuilder& vp, const QString& title) {
    return beginEvenDocument(vp, title, kMargin);
}

// Has to come after the whole body, because it changes the side margins by which the body measures
// its widths. The next pass gets its own margins back from beginSiteDocument. A pages value of 0
// means the total is not known yet, and the line then leaves it out.
void endSiteDocument(PageBuilder& vp, const QDate& today, const QString& identification,
                     int pages) {
    vp.setLeftMargin(1440);
    vp.setRightMargin(1440);
    vp.setRunningLineFont(QStringLiteral("Arial"));
    vp.setRunningLineSize(9);
    vp.setRunningLine(QStringLiteral("Issued:  ") + reportDate(today) + u'|' +
                      runningLinePart(identification) + u'|' +
                      (pages > 0 ? QStringLiteral("page %d of ") + QString::number(pages)
                                 : QStringLiteral("page %d")));
    vp.endDocument();
}

// Returns to left alignment before drawing the rule. The text size stays at 12 with a subtitle and
// 16 without one, so the body has to set its own.
void writeSiteTitle(PageBuilder& vp, const QString& title, const QString& subtitle) {
    vp.setAlignment(TextAlign::Centre);
    vp.setBold(true);
    vp.setTextSize(16);
    vp.writeLine(title);
    vp.setBold(false);
    if (!subtitle.isEmpty()) {
        vp.setTextSize(12);
        vp.writeLine(subtitle);
    }
    vp.setAlignment(TextAlign::Left);
    writeRule(vp);
}

// Needs a document that is already begun, and leaves ending it to the caller. A new page is taken
// every time, so the history does not share one with what came before it.
void writeSiteHistoryPages(PageBuilder& vp, const SiteHistory& history,
                           const HistoryComparison& comparison) {
    vp.newPage();
    vp.setCursorX(vp.leftMargin());
    vp.setCursorY(vp.topMargin());
    writeSiteTitle(vp, siteHistoryTitle(), history.site.name);
    writeHistoryBody(vp, history, comparison);
}

void writeSiteHistoryDocument(PageBuilder& vp, const SiteHistory& history,
                              const HistoryComparison& comparison, const QDate& today) {
    const QString id = siteHistoryTitle() + QStringLiteral(", ") + history.site.name;
    // The first pass runs with a total of 0 and counts the pages. A second follows only if there
    // is more than one, with that count in the running line.
    for (int pass = 0, pages = 0; pass < 2; ++pass) {
        if (!beginSiteDocument(vp, siteHistoryTitle())) {
            return;
        }
        writeSiteTitle(vp, siteHistoryTitle(), history.site.name);
        writeHistoryBody(vp, history, comparison);
        endSiteDocument(vp, today, id, pages);
        if (vp.pageCount() <= 1) {
            break;
        }
        pages = vp.pageCount();
    }
}

}  // namespace vimbel
