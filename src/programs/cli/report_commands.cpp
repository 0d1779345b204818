/*
 * Runs the batch program's report, stats and compare commands: it checks the line, reads the
 * surveys, has the figures computed and writes them as text, CSV, JSON or a PDF. The readers of
 * the line hand back either the parsed value or a LineRefusal with its exit status, and a command
 * leaves at the first refusal, before it reads the database. The studies come from
 * computeSpotSpeedStudy and compareStudies; the helpers here shape their figures into JSON
 * objects, printed tables or pages. Output ends in writeWhole, directly or through deliverPdf, and
 * its result, or that of complain, is the command's exit status.
 */
#include "cli/report_commands.h"

#include "cli/survey_report.h"
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/report_kinds.h"
#include "reports/report_spot_speed.h"
#include "stats/spot_compare.h"
#include "stats/spot_tables.h"
#include "stats/stored_survey.h"
#include "stats/tidy_output.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <variant>

namespace vimbel {

namespace {

// Without a value name the option is a plain flag; with one, such as "N", the parser takes a value
// after it. The texts are read as Latin-1, so the literals given here have to stay within it.
QCommandLineOption option(const char* name, const char* text, const char* value = nullptr) {
    return value == nullptr
               ? QCommandLineOption(QLatin1String(name), QLatin1String(text))
               : QCommandLineOption(QLatin1String(name), QLatin1String(text), QLatin1String(value));
}

// Shared by stats and compare. filtersOf looks the filters up by these same names, so a name
// changed here has to change there too; "json" is the exception, read by the two commands
// themselves.
QList<QCommandLineOption> filterOptions() {
    return {
        option("from", "Counts vehicles from this minute on (YYYY-MM-DDTHH:MM, or a date).",
               "WHEN"),
        option("to", "Counts vehicles before this minute (YYYY-MM-DDTHH:MM, or a date).", "WHEN"),
        option("direction", "Counts one direction: + approaching, - receding, ? unknown.", "+|-|?"),
        option("days", "Counts weekdays (Monday to Friday) or weekend days only.",
               "weekday|weekend"),
        option("min-speed", "Leaves out readings below this speed (pedestrians, noise).", "N"),
        option("max-speed", "Leaves out readings above this speed (outliers).", "N"),
        option("json", "Writes JSON."),
    };
}

// A filter's minute: "YYYY-MM-DDTHH:MM", or a date meaning its 00:00.
std::optional<QDateTime> minuteNamed(const QString& text) {
    // For "2003-06-21T07:00" this takes "2003-06-21" as the date, and mid(11) further down takes
    // "07:00" as the time. The date is tested first because both accepted forms begin with it.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        return std::nullopt;
    }
    // Ten characters are a date alone. As the end of a period it stands for the start of that day,
    // so --to 2003-06-21 takes in the 20th but not the 21st.
    if (text.size() == 10) {
        // UTC keeps the clock time as it was typed: no hour is skipped or doubled by a change to
        // summer time.
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm"));
    // The length rules out seconds or trailing text: "2003-06-21T07:00:30" has 19 characters and
    // is turned down. The length is also tested before text[10] is read. "2003-06-21 07:00" has
    // the right length but fails for its space in place of the T.
    if (text.size() != 16 || text[10] != u'T' || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

// Why a command's line is not taken, and with which status.
struct LineRefusal {
    // Refused is for a value that was understood but is not accepted, Usage for a line that is
    // wrong in itself. The command hands this on unchanged as its exit status.
    int status = exit_status::Refused;
    QString why;
};

// The filters on the line, or why they cannot be read.
std::variant<SpotFilters, LineRefusal> filtersOf(const QCommandLineParser& p) {
    // A filter that is not on the line keeps the value SpotFilters starts with. The minimum
    // headway is not read here, since only stats has that option; runStats adds it to the result
    // afterwards.
    SpotFilters filters;
    for (const char* name : {"from", "to"}) {
        const QString key = QLatin1String(name);
        if (!p.isSet(key)) {
            continue;
        }
        // When an option is given more than once, the parser's value() answers with the last one.
        const std::optional<QDateTime> when = minuteNamed(p.value(key));
        if (!when) {
            return LineRefusal{exit_status::Refused,
                               QStringLiteral("--%1 must be a date and time such as "
                                              "2003-06-21T07:00 or a date such as 2003-06-21")
                                   .arg(key)};
        }
        (key == QLatin1String("from") ? filters.from : filters.to) = when;
    }
    if (p.isSet(QStringLiteral("direction"))) {
        filters.direction = p.value(QStringLiteral("direction"));
        // The sign is compared as text and kept as typed. An empty --direction "" is refused here,
        // so an empty direction in the filters means that none was asked for.
        if (filters.direction != QLatin1String("+") && filters.direction != QLatin1String("-") &&
            filters.direction != QLatin1String("?")) {
            return LineRefusal{exit_status::Refused,
                               QStringLiteral("--direction must be +, - or ?")};
        }
    }
    if (p.isSet(QStringLiteral("days"))) {
        const QString days = p.value(QStringLiteral("days"));
        if (days == QLatin1String("weekday")) {
            filters.days = StudyDays::Weekdays;
        } else if (days == QLatin1String("weekend")) {
            filters.days = StudyDays::Weekend;
        } else {
            return LineRefusal{exit_status::Refused,
                               QStringLiteral("--days must be weekday or weekend")};
        }
    }
    for (const char* name : {"min-speed", "max-speed"}) {
        const QString key = QLatin1String(name);
        if (!p.isSet(key)) {
            continue;
        }
        bool ok = false;
        // toLongLong takes a sign, so "-5" converts and needs the test below zero; "12.5" and
        // "fast" do not convert at all. Either way the message is the same, and isNumberForm only
        // decides which status goes with it.
        const qint64 speed = p.value(key).toLongLong(&ok);
        if (!ok || speed < 0) {
            // No number at all is a wrong line; a number out of range is refused.
            return LineRefusal{
                isNumberForm(p.value(key)) ? exit_status::Refused : exit_status::Usage,
                QStringLiteral("--%1 must be a whole speed of 0 or more").arg(key)};
        }
        (key == QLatin1String("min-speed") ? filters.minSpeed : filters.maxSpeed) = speed;
    }
    return filters;
}

// The corrections the line asks for, each over the one kept with the survey.
struct AskedCorrections {
    // Empty means that the line does not name an angle. That differs from 0, which is a request of
    // its own: it takes a kept angle off.
    std::optional<double> angle;
    std::optional<SchoolZone> zone;
    bool noZone = false;

    // Tests whether something was given, not its value, so --angle 0 counts as asked. runStats
    // stores corrections only when this is true.
    bool any() const { return angle || zone || noZone; }
    // Works on its own copy of the kept corrections and replaces just the parts the line names.
    // With a kept angle of 30 and a kept zone, --angle 0 gives angle 0 and leaves the zone;
    // --no-zone gives angle 30 and no zone. A new zone replaces the kept one whole, limit and
    // hours together.
    SpotCorrections over(SpotCorrections kept) const {
        if (angle) {
            kept.angle = *angle;
        }
        if (zone) {
            kept.zone = zone;
        } else if (noZone) {
            kept.zone.reset();
        }
        return kept;
    }
};

// The angle and the school zone on the line, or why they cannot be taken:
// each a wrong line.
std::variant<AskedCorrections, LineRefusal> correctionsOf(const QCommandLineParser& p) {
    // Nothing is stored from here: the result only says what the line asks for, and runStats lays
    // it over the kept corrections once the rest of the line has been accepted.
    AskedCorrections asked;
    const auto wrong = [](const QString& why) { return LineRefusal{exit_status::Usage, why}; };
    if (p.isSet(QStringLiteral("angle"))) {
        const QString text = p.value(QStringLiteral("angle"));
        bool ok = isNumberForm(text);
        const double angle = ok ? text.toDouble(&ok) : 0;
        if (!ok) {
            return wrong(QStringLiteral("--angle must be degrees from 0 to %1, such as 30 or 12.5")
                             .arg(kLargestSignAngle));
        }
        // The form is right by now, so this is the range test, and its own reason is passed on to
        // the user.
        if (const Outcome checked = checkSignAngle(angle); !checked.ok) {
            QString why = checked.why;
            // The reason follows "--angle 50: " in the middle of a sentence, so its capital is
            // taken down.
            why[0] = why[0].toLower();
            return wrong(QStringLiteral("--angle %1: %2").arg(text, why));
        }
        asked.angle = angle;
    }
    const bool limitSet = p.isSet(QStringLiteral("zone-limit"));
    const bool hoursSet = p.isSet(QStringLiteral("zone-hours"));
    asked.noZone = p.isSet(QStringLiteral("no-zone"));
    // Tested before the pair rule below, so that --no-zone with --zone-limit alone is told about
    // the contradiction and not about missing hours.
    if (asked.noZone && (limitSet || hoursSet)) {
        return wrong(QStringLiteral("give --no-zone or --zone-limit with --zone-hours, not both"));
    }
    // True when exactly one of the two is given. Past this point limitSet stands for both, which
    // is why the hours are read below without a test of their own.
    if (limitSet != hoursSet) {
        return wrong(QStringLiteral("--zone-limit and --zone-hours go together: the school "
                                    "zone's limit and when it is in force"));
    }
    if (limitSet) {
        const QString text = p.value(QStringLiteral("zone-limit"));
        // Digits only, because toLongLong by itself would also take a sign or spaces around the
        // number. all_of is true for an empty text, hence the separate test for that. A string of
        // digits too long for 64 bits passes here and is caught by toLongLong, which sets ok to
        // false.
        bool ok = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        const qint64 limit = ok ? text.toLongLong(&ok) : 0;
        if (!ok || limit < 1 || limit > kHighestMeasuredSpeed) {
            return wrong(QStringLiteral("--zone-limit must be a whole speed from 1 to %1")
                             .arg(kHighestMeasuredSpeed));
        }
        SchoolZone zone;
        zone.limit = limit;
        // parseZoneHours fills the periods of the local zone in place. The zone is moved into the
        // result only after that succeeded, so a half-read zone is never handed back.
        if (const Outcome read = parseZoneHours(p.value(QStringLiteral("zone-hours")), zone.periods);
            !read.ok) {
            return wrong(QStringLiteral("--zone-hours: ") + read.why);
        }
        asked.zone = std::move(zone);
    }
    return asked;
}

// Gives back the words --days takes, so that a filter in the JSON reads as it would on the line; a
// study without a day filter says "all".
QString daysName(StudyDays days) {
    switch (days) {
        case StudyDays::Weekdays:
            return QStringLiteral("weekday");
        case StudyDays::Weekend:
            return QStringLiteral("weekend");
        default:
            return QStringLiteral("all");
    }
}

// One decimal unless the caller asks for more: the standard deviation and the figures per week
// take 2, the peak hour and K factors 3, the speed factor 4.
QJsonValue rounded(double value, int decimals = 1) {
    return roundedTo(value, decimals);
}

// A figure that does not exist is written as null and its key stays in place, so a reader can tell
// "no figure" from 0. toJson is called only when there is a value.
template <typename T, typename ToJson>
QJsonValue orNull(const std::optional<T>& value, ToJson toJson) {
    return value ? toJson(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject sampleJson(const SampleSize& sample) {
    return {{QStringLiteral("needed"), sample.needed}, {QStringLiteral("met"), sample.met}};
}

// Counts are written exactly, speeds and percentages rounded one by one. Rounded shares therefore
// need not add up to 100: three equal bins give 33.3 each, 99.9 together. The bands and bins keep
// the order they have in the study.
QJsonObject figuresJson(const SpeedFigures& f) {
    QJsonArray over;
    for (const OverLimit& band : f.overLimit) {
        over.append(QJsonObject{{QStringLiteral("margin"), band.margin},
                                {QStringLiteral("count"), band.count},
                                {QStringLiteral("percent"), rounded(band.percent)}});
    }
    QJsonArray bins;
    for (const SpeedBin& bin : f.bins) {
        bins.append(
            QJsonObject{{QStringLiteral("low"), bin.low},
                        {QStringLiteral("high"), bin.high},
                        {QStringLiteral("count"), bin.count},
                        {QStringLiteral("percent"), rounded(bin.percent)},
                        {QStringLiteral("cumulativePercent"), rounded(bin.cumulativePercent)}});
    }
    const auto sample = [](const SampleSize& s) { return QJsonValue(sampleJson(s)); };
    return {
        {QStringLiteral("count"), f.count},
        {QStringLiteral("mean"), rounded(f.mean)},
        {QStringLiteral("standardDeviation"),
         orNull(f.standardDeviation, [](double sd) { return rounded(sd, 2); })},
        {QStringLiteral("minimum"), rounded(f.minimum)},
        {QStringLiteral("maximum"), rounded(f.maximum)},
        {QStringLiteral("percentiles"), QJsonObject{{QStringLiteral("p15"), rounded(f.p15)},
                                                    {QStringLiteral("p50"), rounded(f.p50)},
                                                    {QStringLiteral("p85"), rounded(f.p85)},
                                                    {QStringLiteral("p95"), rounded(f.p95)},
                                                    {QStringLiteral("p98"), rounded(f.p98)}}},
        {QStringLiteral("pace"),
         QJsonObject{{QStringLiteral("low"), f.pace.low},
                     {QStringLiteral("high"), f.pace.high},
                     {QStringLiteral("count"), f.pace.count},
                     {QStringLiteral("percent"), rounded(f.pace.percent)},
                     {QStringLiteral("belowPercent"), rounded(f.pace.belowPercent)},
                     {QStringLiteral("abovePercent"), rounded(f.pace.abovePercent)}}},
        {QStringLiteral("atOrUnderLimit"), f.atOrUnderLimit},
        {QStringLiteral("overLimit"), over},
        {QStringLiteral("sampleForMean"), orNull(f.sampleForMean, sample)},
        {QStringLiteral("sampleFor85th"), orNull(f.sampleFor85, sample)},
        {QStringLiteral("bins"), bins},
    };
}

// Serves both the hours of the day and the dates; studyJson adds the "hour" or "date" key to the
// object it gets back. The volume is always a number, while the speeds and the share over the
// limit can be null.
QJsonObject periodJson(const PeriodFigures& f) {
    const auto speed = [](double v) { return rounded(v); };
    return {{QStringLiteral("volume"), f.volume},
            {QStringLiteral("mean"), orNull(f.mean, speed)},
            {QStringLiteral("p85"), orNull(f.p85, speed)},
            {QStringLiteral("maximum"), orNull(f.maximum, speed)},
            {QStringLiteral("overLimitPercent"), orNull(f.overLimitPercent, speed)}};
}

// Unlike the figures, a filter that is not in use is left out and not written as null. Only "days"
// is always there.
QJsonObject filtersJson(const SpotFilters& f) {
    QJsonObject json{{QStringLiteral("days"), daysName(f.days)}};
    if (f.from) {
        json.insert(QStringLiteral("from"), isoMinute(*f.from));
    }
    if (f.to) {
        json.insert(QStringLiteral("to"), isoMinute(*f.to));
    }
    if (!f.direction.isEmpty()) {
        json.insert(QStringLiteral("direction"), f.direction);
    }
    if (f.minSpeed) {
        json.insert(QStringLiteral("minSpeed"), *f.minSpeed);
    }
    if (f.maxSpeed) {
        json.insert(QStringLiteral("maxSpeed"), *f.maxSpeed);
    }
    // A headway of 0 counts every vehicle, the same as no headway filter, so both leave the key
    // out.
    if (f.minHeadway.value_or(0) > 0) {
        json.insert(QStringLiteral("minHeadway"), *f.minHeadway);
    }
    return json;
}

// Weekdays run from 1 for Monday to 7 for Sunday, as Qt numbers them. The C locale keeps the names
// English ("Mon") whatever the user's system is set to, so that programs reading the JSON can rely
// on them.
QString weekdayName(int weekday) {
    return QLocale::c().dayName(weekday, QLocale::ShortFormat);
}

// The factor needs its four decimals: 1 / cos 30 degrees is 1.1547, which one decimal would turn
// into 1.2. The angle is written as it is held, unrounded.
QJsonObject correctionsJson(const SpotCorrections& c) {
    return {{QStringLiteral("angle"), c.angle},
            {QStringLiteral("speedFactor"), rounded(c.speedFactor(), 4)},
            {QStringLiteral("zone"),
             orNull(c.zone, [](const SchoolZone& zone) {
                 return QJsonValue(
                     QJsonObject{{QStringLiteral("limit"), zone.limit},
                                 {QStringLiteral("hours"), zoneHoursText(zone.periods)}});
             })}};
}

QJsonValue splitJson(const std::optional<DirectionalSplit>& split) {
    return orNull(split, [](const DirectionalSplit& s) {
        return QJsonValue(QJsonObject{{QStringLiteral("approachingPercent"),
                                       rounded(s.approachingPercent)},
                                      {QStringLiteral("recedingPercent"),
                                       rounded(s.recedingPercent)}});
    });
}

// A peak hour; its start a date and time on a date, a clock time on the
// average weekday.
QJsonValue peakJson(const std::optional<PeakHour>& peak, const QDate& date) {
    // An invalid date marks the average weekday, whose peak belongs to no single day, so its start
    // is a bare "07:15". The lambda holds the date by reference, which is sound because orNull
    // calls it before returning.
    return orNull(peak, [&date](const PeakHour& p) {
        const QString start = date.isValid()
                                  ? isoMinute(QDateTime(date, p.start, Qt::UTC))
                                  : p.start.toString(QStringLiteral("HH:mm"));
        // The volumes pass through rounding because on the average weekday they are averages and
        // need not be whole. The two factors are small numbers, so they get three decimals: 0.917
        // would lose its meaning as 0.9.
        return QJsonValue(QJsonObject{
            {QStringLiteral("start"), start},
            {QStringLiteral("volume"), rounded(p.volume)},
            {QStringLiteral("busiestQuarter"), rounded(p.busiestQuarter)},
            {QStringLiteral("peakHourFactor"), rounded(p.peakHourFactor, 3)},
            {QStringLiteral("kFactor"), rounded(p.kFactor, 3)},
            {QStringLiteral("split"), splitJson(p.split)}});
    });
}

// Used for a counted day and for the average weekday alike, so both have the same keys. The date
// is handed on to peakJson, which makes the same validity test, and the two must agree on what an
// invalid date means.
QJsonObject dayVolumeJson(const DayVolume& day) {
    // The average weekday's date is null.
    return {{QStringLiteral("date"), day.date.isValid() ? QJsonValue(day.date.toString(Qt::ISODate))
                                                        : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("volume"), rounded(day.volume)},
            {QStringLiteral("split"), splitJson(day.split)},
            {QStringLiteral("amPeak"), peakJson(day.morningPeak, day.date)},
            {QStringLiteral("pmPeak"), peakJson(day.afternoonPeak, day.date)}};
}

// "days" lists the single days, and "averageWeekdayFigures" has the shape of one of its entries
// with a null date. It is null as a whole when the study has no average weekday.
QJsonObject volumeJson(const TrafficVolume& v) {
    QJsonArray days;
    for (const DayVolume& day : v.days) {
        days.append(dayVolumeJson(day));
    }
    const auto average = [](double value) { return rounded(value); };
    return {{QStringLiteral("averageDaily"), orNull(v.averageDaily, average)},
            {QStringLiteral("averageWeekday"), orNull(v.averageWeekday, average)},
            {QStringLiteral("averageWeekendDay"), orNull(v.averageWeekendDay, average)},
            {QStringLiteral("wholeWeekdays"), v.weekdays},
            {QStringLiteral("wholeWeekendDays"), v.weekendDays},
            {QStringLiteral("days"), days},
            {QStringLiteral("averageWeekdayFigures"),
             orNull(v.averageWeekdayVolume,
                    [](const DayVolume& day) { return QJsonValue(dayVolumeJson(day)); })}};
}

// The occurrences are an object keyed by weekday name, and QJsonObject sorts its keys, so "Fri" is
// written before "Mon"; look them up by name. The cells are an array and keep the order of the
// study.
QJsonObject weekHoursJson(const WeekHours& w) {
    QJsonObject occurrences;
    for (int d = 1; d <= 7; ++d) {
        // The array starts at 0 for Monday while the weekday numbers start at 1, hence d - 1.
        occurrences.insert(weekdayName(d), w.weekdayOccurrences[std::size_t(d - 1)]);
    }
    const auto speed = [](double v) { return rounded(v); };
    const auto perWeek = [](double v) { return rounded(v, 2); };
    QJsonArray cells;
    for (const WeekHour& c : w.cells) {
        cells.append(QJsonObject{
            {QStringLiteral("weekday"), weekdayName(c.weekday)},
            {QStringLiteral("hour"), c.hour},
            {QStringLiteral("occurrences"), c.occurrences},
            {QStringLiteral("vehicles"), c.vehicles},
            {QStringLiteral("vehiclesPerWeek"), orNull(c.vehiclesPerWeek, perWeek)},
            {QStringLiteral("mean"), orNull(c.mean, speed)},
            {QStringLiteral("p85"), orNull(c.p85, speed)},
            {QStringLiteral("overLimitPercent"), orNull(c.overLimitPercent, speed)},
            {QStringLiteral("overLimitPlus10"), c.overLimitPlus10},
            {QStringLiteral("overLimitPlus10PerWeek"), orNull(c.overLimitPlus10PerWeek, perWeek)},
        });
    }
    QJsonArray enforcement;
    // These are positions in the cells, not hours of the day; weekday and hour are looked up in
    // the cell itself. A position outside the cells is passed over. The order of the list is kept
    // in the JSON.
    for (const int index : w.enforcementHours) {
        if (index < 0 || std::size_t(index) >= w.cells.size()) {
            continue;
        }
        const WeekHour& c = w.cells[std::size_t(index)];
        enforcement.append(QJsonObject{
            {QStringLiteral("weekday"), weekdayName(c.weekday)},
            {QStringLiteral("hour"), c.hour},
            {QStringLiteral("overLimitPlus10PerWeek"), orNull(c.overLimitPlus10PerWeek, perWeek)}});
    }
    return {{QStringLiteral("weekdayOccurrences"), occurrences},
            {QStringLiteral("cells"), cells},
            {QStringLiteral("enforcementHours"), enforcement}};
}

// One study as JSON, both for stats and for each survey of a comparison through comparisonJson, so
// a key changed here changes the output of both commands.
QJsonObject studyJson(const SpotSpeedStudy& s) {
    // "kept" below is what is left after all the reasons: 1200 stored and 150 left out give 1050.
    // That holds as long as a reading is counted under one reason only, which a new reason must
    // respect; it also needs its own key under "leftOut".
    const LeftOut& out = s.leftOut;
    QJsonArray hours;
    // There are always 24 entries, and the position is the clock hour. Hours without traffic are
    // included, so the list can be read by position or by its "hour" key.
    for (int h = 0; h < 24; ++h) {
        QJsonObject hour = periodJson(s.hours[size_t(h)]);
        hour.insert(QStringLiteral("hour"), h);
        hours.append(hour);
    }
    QJsonArray days;
    for (const DayFigures& day : s.days) {
        QJsonObject json = periodJson(day.figures);
        json.insert(QStringLiteral("date"), day.date.toString(Qt::ISODate));
        days.append(json);
    }
    QJsonArray wholeDays;
    for (const QDate& date : s.wholeDays) {
        wholeDays.append(date.toString(Qt::ISODate));
    }
    const auto figures = [](const SpeedFigures& f) { return QJsonValue(figuresJson(f)); };
    return {
        {QStringLiteral("batch"), s.batchNumber},
        {QStringLiteral("unit"), s.unit},
        {QStringLiteral("postedLimit"), s.postedLimit},
        {QStringLiteral("binWidth"), s.binWidth},
        {QStringLiteral("filters"), filtersJson(s.filters)},
        {QStringLiteral("stored"), s.stored},
        {QStringLiteral("kept"), s.stored - out.total()},
        {QStringLiteral("leftOut"),
         QJsonObject{{QStringLiteral("total"), out.total()},
                     {QStringLiteral("noSpeed"), out.noSpeed},
                     {QStringLiteral("noDateTime"), out.noDateTime},
                     {QStringLiteral("outsideWindow"), out.outsideWindow},
                     {QStringLiteral("otherDirection"), out.otherDirection},
                     {QStringLiteral("otherDays"), out.otherDays},
                     {QStringLiteral("belowMinimum"), out.belowMinimum},
                     {QStringLiteral("aboveMaximum"), out.aboveMaximum},
                     {QStringLiteral("closeFollowing"), out.closeFollowing}}},
        {QStringLiteral("all"), orNull(s.all, figures)},
        {QStringLiteral("approaching"), orNull(s.approaching, figures)},
        {QStringLiteral("receding"), orNull(s.receding, figures)},
        {QStringLiteral("unknown"), orNull(s.unknown, figures)},
        {QStringLiteral("hours"), hours},
        {QStringLiteral("days"), days},
        {QStringLiteral("busiestHour"),
         orNull(s.busiestHour,
                [&s](const QDateTime& when) {
                    // The optional holds just the start of the hour; its volume is a separate
                    // field of the study, which is why the lambda captures the study.
                    return QJsonValue(QJsonObject{{QStringLiteral("start"), isoMinute(when)},
                                                  {QStringLiteral("volume"), s.busiestHourVolume}});
                })},
        {QStringLiteral("wholeDays"), wholeDays},
        {QStringLiteral("averageDailyVolume"),
         orNull(s.averageDailyVolume, [](double v) { return rounded(v); })},
        {QStringLiteral("corrections"), correctionsJson(s.corrections)},
        {QStringLiteral("volume"), volumeJson(s.volume)},
        {QStringLiteral("weekHours"), weekHoursJson(s.weekHours)},
    };
}

// The caller names the key of the statistic: "t" for the test of the means, "z" for the share over
// the limit. Nothing is rounded here, since a p-value of 0.0004 would become 0 at one decimal.
QJsonValue testJson(const std::optional<SignificanceTest>& test, const char* statistic) {
    return orNull(test, [statistic](const SignificanceTest& t) {
        QJsonObject json{{QLatin1String(statistic), t.statistic},
                         {QStringLiteral("pValue"), t.pValue},
                         {QStringLiteral("significant"), t.significant}};
        // A z statistic has no degrees of freedom, so the key is left out when the number is 0.
        if (t.degreesOfFreedom > 0) {
            json.insert(QStringLiteral("degreesOfFreedom"), t.degreesOfFreedom);
        }
        return QJsonValue(json);
    });
}

// The confidence is written as a fixed number and not taken from the interval. If intervals are
// ever computed at another level, this value has to change with them.
QJsonValue intervalJson(const std::optional<ConfidenceInterval>& interval) {
    return orNull(interval, [](const ConfidenceInterval& i) {
        return QJsonValue(QJsonObject{{QStringLiteral("low"), i.low},
                                      {QStringLiteral("high"), i.high},
                                      {QStringLiteral("confidence"), 0.95}});
    });
}

// Needs at least one study, because the first one is the baseline: the changes are written as
// "against" its batch, and its unit is the unit of the limit.
QJsonObject comparisonJson(const SpotComparison& comparison) {
    QJsonArray studies;
    QJsonArray overLimit;
    for (std::size_t i = 0; i < comparison.studies.size(); ++i) {
        const SpotSpeedStudy& study = comparison.studies[i];
        studies.append(studyJson(study));
        // overLimit[i] belongs to studies[i], so the two lists must keep the same length and
        // order. The count and percent here are over the comparison's one limit, whereas the
        // posted limit beside them is the survey's own.
        const OverLimit& over = comparison.overLimit[i];
        overLimit.append(QJsonObject{{QStringLiteral("batch"), study.batchNumber},
                                     {QStringLiteral("postedLimit"), study.postedLimit},
                                     {QStringLiteral("count"), over.count},
                                     {QStringLiteral("percent"), rounded(over.percent)}});
    }
    QJsonArray changes;
    for (const StudyChange& c : comparison.changes) {
        // Built by hand and not with testJson because this test also carries a standard error. A
        // key added to the tests has to be added in both places.
        QJsonValue p85Test = orNull(c.p85Test, [](const PercentileChangeTest& t) {
            return QJsonValue(QJsonObject{{QStringLiteral("z"), t.test.statistic},
                                          {QStringLiteral("standardError"), t.standardError},
                                          {QStringLiteral("pValue"), t.test.pValue},
                                          {QStringLiteral("significant"), t.test.significant}});
        });
        // The changes are rounded for reading, but the tests and intervals next to them are not,
        // so a change shown as 0 can still have an interval that is not centred on 0. The interval
        // of the 85th percentile is part of its test, and both are null together.
        changes.append(QJsonObject{
            {QStringLiteral("batch"), c.batchNumber},
            {QStringLiteral("against"), comparison.studies.front().batchNumber},
            {QStringLiteral("meanChange"), rounded(c.meanChange)},
            {QStringLiteral("p85Change"), rounded(c.p85Change)},
            {QStringLiteral("overLimitChange"), rounded(c.overLimitChange)},
            {QStringLiteral("meanTest"), testJson(c.meanTest, "t")},
            {QStringLiteral("meanInterval"), intervalJson(c.meanInterval)},
            {QStringLiteral("p85Test"), p85Test},
            {QStringLiteral("p85Interval"),
             intervalJson(c.p85Test ? std::optional<ConfidenceInterval>(c.p85Test->interval)
                                    : std::nullopt)},
            {QStringLiteral("overLimitTest"), testJson(c.overLimitTest, "z")},
        });
    }
    const SpotSpeedStudy& first = comparison.studies.front();
    return {{QStringLiteral("limit"),
             QJsonObject{{QStringLiteral("value"), comparison.limit},
                         {QStringLiteral("unit"), first.unit},
                         {QStringLiteral("source"), comparison.limitGiven
                                                        ? QStringLiteral("given")
                                                        : QStringLiteral("first survey")},
                         {QStringLiteral("text"), comparisonLimitText(comparison)}}},
            {QStringLiteral("warnings"), QJsonArray::fromStringList(comparison.warnings)},
            {QStringLiteral("overLimit"), overLimit},
            {QStringLiteral("studies"), studies},
            {QStringLiteral("changes"), changes}};
}

QByteArray jsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Ends the last line too, so a caller that adds another newline gets an empty line before what
// follows. An empty list still gives one newline.
QString lines(const QStringList& texts) {
    return texts.join(u'\n') + u'\n';
}

// Reads *study.all, so it may be called only for a study that kept vehicles; runStats turns an
// empty one away first. The same goes for studyCsv.
QString studyText(const SpotSpeedStudy& study) {
    QString text = lines(studyNotes(study));
    text += u'\n' + textTableOf(studyFiguresTable(study));
    text += QStringLiteral("\nSpeed bins, all vehicles (%1 %2):\n")
                .arg(QString::number(study.binWidth), study.unit);
    text += textTableOf(studyBinsTable(*study.all));
    text += QStringLiteral("\nBy hour of day, all days together:\n") +
            textTableOf(studyHoursTable(study));
    text += QStringLiteral("\nBy date:\n") + textTableOf(studyDaysTable(study));
    text += QStringLiteral("\nTraffic volume, whole days:\n") +
            textTableOf(studyVolumeTable(study));
    text += QStringLiteral("\nPeak hours:\n") + textTableOf(studyPeaksTable(study));
    text += QStringLiteral("\nEnforcement hours:\n") +
            textTableOf(studyEnforcementHoursTable(study));
    return text;
}

// The tables one after another, an empty line between them.
QByteArray studyCsv(const SpotSpeedStudy& study) {
    QByteArray bytes = toCsv(studyFiguresTable(study));
    // The tables follow the order of the printed text, with one more that the text does not have:
    // the hours of the week, before the enforcement hours. The figures table stands outside the
    // loop because no empty line goes before the first.
    for (const CsvTable& table :
         {studyBinsTable(*study.all), studyHoursTable(study), studyDaysTable(study),
          studyVolumeTable(study), studyPeaksTable(study), studyWeekHoursTable(study),
          studyEnforcementHoursTable(study)}) {
        bytes += "\r\n" + toCsv(table);
    }
    return bytes;
}

// The tables stats --csv writes, by --table.
enum class StudyTable { Figures, Bins, Hours, Dates, Directions, Volume, Peaks, WeekHours, All };

// The words --table takes, matched in lower case exactly. A new table needs a value in StudyTable,
// a row here and a case in tidyStudyTable, where it would otherwise come out as the figures; the
// help in statsOptions and the message in runStats list the names as well.
constexpr std::pair<const char*, StudyTable> kStudyTables[] = {
    {"figures", StudyTable::Figures},       {"bins", StudyTable::Bins},
    {"hours", StudyTable::Hours},           {"dates", StudyTable::Dates},
    {"directions", StudyTable::Directions}, {"volume", StudyTable::Volume},
    {"peaks", StudyTable::Peaks},           {"weekhours", StudyTable::WeekHours},
    {"all", StudyTable::All},
};

std::optional<StudyTable> studyTableNamed(const QString& name) {
    for (const auto& [known, table] : kStudyTables) {
        if (name == QLatin1String(known)) {
            return table;
        }
    }
    return std::nullopt;
}

// The default covers Figures. All also ends up there, as it is not one table, so runStats deals
// with it before calling this.
TidyTable tidyStudyTable(const SpotSpeedStudy& study, StudyTable table) {
    switch (table) {
        case StudyTable::Bins:
            return tidyStudyBins(study);
        case StudyTable::Hours:
            return tidyStudyHours(study);
        case StudyTable::Dates:
            return tidyStudyDates(study);
        case StudyTable::Directions:
            return tidyStudyDirections(study);
        case StudyTable::Volume:
            return tidyStudyVolume(study);
        case StudyTable::Peaks:
            return tidyStudyPeaks(study);
        case StudyTable::WeekHours:
            return tidyStudyWeekHours(study);
        default:
            return tidyStudyFigures(study);
    }
}

// Puts the command's name before the reason, as in "stats: --bins must be 1, 2, 5 or 10", and
// returns what complain returns, so that a command can leave with it in one statement.
int refused(CommandContext& context, const QString& command, const QString& why,
            int status = exit_status::Refused) {
    return complain(context, status, command + QStringLiteral(": ") + why);
}

int refused(CommandContext& context, const QString& command, const LineRefusal& refusal) {
    return refused(context, command, refusal.why, refusal.status);
}

// The pages as a PDF: into the named file, and a line saying so; or for "-"
// the PDF itself to standard output, made whole in a folder of its own
// first as every PDF is, and nothing else there.
int deliverPdf(CommandContext& context, const Document& document, const QString& pdf,
               const std::optional<QPageSize>& paper, const QString& what) {
    if (isStandardStream(pdf)) {
        QTemporaryDir folder;
        const QString made = folder.filePath(QStringLiteral("pages.pdf"));
        // If the folder could not be made, its error takes the place of the PDF's outcome and
        // writePdf is not called. An error on opening the file is put into the same outcome below,
        // so one message serves all three failures.
        Outcome written = folder.isValid() ? writePdf(document, made, paper)
                                           : Outcome::refused(folder.errorString());
        QFile file(made);
        if (written.ok && !file.open(QIODevice::ReadOnly)) {
            written = Outcome::refused(file.errorString());
        }
        if (!written.ok) {
            return complain(context, exit_status::Failed,
                            QStringLiteral("the %1 could not be made for standard output: %2")
                                .arg(what, written.why));
        }
        // The file is read before the folder goes out of scope and is removed with its contents.
        // The QFile is declared after the folder, so it is closed first, which Windows needs
        // before the file can be deleted.
        return writeWhole(context, file.readAll());
    }
    // The message promises that an older file of that name is untouched. That rests on how
    // writePdf puts the file in place, so a change there has to keep it true.
    if (const Outcome written = writePdf(document, pdf, paper); !written.ok) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("the %1 could not be written to %2: %3; a file of "
                                       "that name that was there before is left as it was")
                            .arg(what, QDir::toNativeSeparators(pdf), written.why));
    }
    // One arg call: a name holding "%1" is printed as it stands.
    return writeWhole(context,
                      QStringLiteral("%1: %2 page(s)\n")
                          .arg(QDir::toNativeSeparators(pdf), QString::number(document.pageCount()))
                          .toUtf8());
}

// Why nothing is shown for a study that kept no vehicle, in one line.
QString nothingKept(const SpotSpeedStudy& study) {
    // The third note tells what was left out of the study, so this depends on the order in which
    // studyNotes gives them. value(2) yields an empty text if there are fewer, where an index
    // would fail.
    const QStringList notes = studyNotes(study);
    return study.batchNumber + QStringLiteral(": ") + noVehiclePassesMessage() + u' ' +
           notes.value(2) + u'.';
}

int writeComparisonPdf(CommandContext& context, const SpotComparison& comparison,
                       const std::vector<ShownSurvey>& surveys, const QString& pdf) {
    PageBuilder vp;
    writeComparisonDocument(vp, comparison, surveys, QString(), QDate::currentDate());
    // Checked before deliverPdf, so a document that failed or has no page does not replace a file
    // already there.
    if (vp.documentFailed() || vp.pageCount() == 0) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("the comparison built no page"));
    }
    return deliverPdf(context, vp.document(), pdf, std::nullopt, QStringLiteral("comparison"));
}

// The sheets of a report's PDF: the pages' own (Letter) unless A4 is asked
// for; nothing for a name that is neither.
std::optional<std::optional<QPageSize>> paperNamed(const QString& name) {
    // The outer optional says whether the name is known, the inner one which sheet to use. An
    // empty name gives an outer value holding an empty inner one, "A4" gives one holding A4, and
    // "legal" gives nothing. The inner type has to be spelled out here: std::nullopt would mean an
    // unknown name.
    if (name.isEmpty() || name.compare(QLatin1String("letter"), Qt::CaseInsensitive) == 0) {
        return std::optional<QPageSize>();
    }
    if (name.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0) {
        return std::optional<QPageSize>(QPageSize(QPageSize::A4));
    }
    return std::nullopt;
}

}  // namespace

QStringList batchReportNames() {
    // The help has always named the summary first, the others after it in
    // the table's order.
    QStringList names;
    for (const ReportKindRow& row : reportKinds()) {
        // A report without a batch name is not offered by the batch program, so it does not appear
        // in the help or in the message about --kind.
        if (row.batchName != nullptr) {
            names.insert(row.kind == ReportKind::ReportSummary ? 0 : names.size(),
                         QString::fromLatin1(row.batchName));
        }
    }
    return names;
}

// Three names a, b and c become "a, b or c". takeLast needs a list that is not empty, so the
// report table has to keep reports with a batch name.
QString batchKindChoice() {
    QStringList names = batchReportNames();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// The filters shared with compare, then what stats alone takes. runStats and correctionsOf read
// these by name, and the limits quoted in the texts (0 to 45, the bin widths) are written out
// here, so they have to follow the checks when those change.
QList<QCommandLineOption> statsOptions() {
    return filterOptions() +
           QList<QCommandLineOption>{
               option("min-headway",
                      "Free-flowing vehicles only: leaves out a vehicle less than S seconds "
                      "behind the one before it in its direction (0 counts every vehicle).",
                      "S"),
               option("angle",
                      "A sign at an angle to the traffic: each reading divided by cos DEG "
                      "(0 to 45, decimals allowed; 0 takes a kept angle off). Kept with the "
                      "survey for the next study.",
                      "DEG"),
               option("zone-limit",
                      "A school zone's limit: over-limit figures count each vehicle against "
                      "it during --zone-hours, against the posted limit otherwise. Kept with "
                      "the survey.",
                      "N"),
               option("zone-hours",
                      "With --zone-limit: when the zone's limit is in force, such as "
                      "\"Mon-Fri 07:00-09:00,14:00-16:00\" (more groups after a ;).",
                      "HOURS"),
               option("no-zone", "Takes a school zone kept with the survey off."),
               option("bins", "Speed bin width: 1, 2, 5 (default) or 10 units.", "N"),
               option("csv",
                      "Writes comma-separated values: one table (--table), one row an "
                      "observation, plain numbers with the unit in a column or the name."),
               option("table",
                      "With --csv: figures (the default; batch, figure, direction, value, unit), "
                      "bins, hours, dates, directions, volume (each whole day and the "
                      "averages), peaks (each day's AM and PM peak hour), weekhours (the 168 "
                      "hours of the week); all gives the printed tables one after another as "
                      "before.",
                      "NAME"),
               option("bom", "With --csv: a UTF-8 byte-order mark first."),
           };
}

// Without --limit the option stays unset in ComparisonOptions, which is how the comparison knows
// to take the first survey's posted limit.
QList<QCommandLineOption> compareOptions() {
    return filterOptions() +
           QList<QCommandLineOption>{option("limit",
                                            "Counts every survey's vehicles over this limit "
                                            "(default: the first survey's posted limit).",
                                            "N"),
                                     option("pdf",
                                            "Files the comparison page as a PDF; - writes it to "
                                            "standard output.",
                                            "OUT.pdf")};
}

int runReport(const QCommandLineParser& p, Database& db, CommandContext& context) {
    // first() needs at least one positional argument, so the caller must have made sure that a
    // batch was named.
    const QString batch = p.positionalArguments().first();
    // With no --kind the value is empty and names no report. isSet then tells the two mistakes
    // apart: a missing option is a wrong line, an unknown name is refused.
    const std::optional<ReportKind> chosen = reportKindNamed(p.value(QStringLiteral("kind")));
    if (!chosen) {
        return complain(context,
                        p.isSet(QStringLiteral("kind")) ? exit_status::Refused : exit_status::Usage,
                        QStringLiteral("report: --kind must be ") + batchKindChoice());
    }
    const ReportKind kind = *chosen;
    const QString pdf = p.value(QStringLiteral("pdf"));
    if (pdf.isEmpty()) {
        // No --pdf is a wrong line; --pdf "" names no file it could write.
        return complain(context,
                        p.isSet(QStringLiteral("pdf")) ? exit_status::Refused : exit_status::Usage,
                        QStringLiteral("report: name the PDF file with --pdf"));
    }
    // Without --paper the value is empty, which paperNamed takes as the pages' own size. Only a
    // name it does not know leaves the outer optional empty.
    const std::optional<std::optional<QPageSize>> paper =
        paperNamed(p.value(QStringLiteral("paper")));
    if (!paper) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("report: --paper must be letter or a4"));
    }
    const std::optional<ShownSurvey> survey = readShownSurvey(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    const PrinterMode mode =
        p.isSet(QStringLiteral("bw")) ? PrinterMode::BlackAndWhite : PrinterMode::Colour;
    PageBuilder vp;
    const ReportBuild built =
        buildSurveyReport(vp, context.reports, db, *survey, kind, mode, QDate::currentDate());
    // This and the next case return before deliverPdf, so no file is written or replaced when
    // there is nothing to put in it.
    if (built == ReportBuild::NotInstalled) {
        return complain(
            context, exit_status::Failed,
            QStringLiteral("the %1 is not available in this program").arg(reportTitle(kind)));
    }
    if (built == ReportBuild::NothingBuilt) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("the %1 built no page").arg(reportTitle(kind)));
    }
    return deliverPdf(context, vp.document(), pdf, *paper, QStringLiteral("report"));
}

// The order matters: the whole line is checked first, then that the survey exists, then the
// corrections are stored, then the study is computed. A line with a mistake in any option
// therefore changes nothing in the database.
int runStats(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    // Not const, because --min-headway is added to the filters below.
    auto filters = filtersOf(p);
    if (const LineRefusal* why = std::get_if<LineRefusal>(&filters)) {
        return refused(context, QStringLiteral("stats"), *why);
    }
    if (p.isSet(QStringLiteral("min-headway"))) {
        const QString text = p.value(QStringLiteral("min-headway"));
        // Digits only, as for --zone-limit, so no test below zero is needed. Here 0 is accepted
        // and means that every vehicle counts.
        bool ok = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        const qint64 seconds = ok ? text.toLongLong(&ok) : 0;
        if (!ok || seconds > kLongestMinHeadway) {
            // No number at all is a wrong line; a number out of range is refused.
            return refused(context, QStringLiteral("stats"),
                           QStringLiteral("--min-headway must be whole seconds from 0 to %1")
                               .arg(kLongestMinHeadway),
                           isNumberForm(text) ? exit_status::Refused : exit_status::Usage);
        }
        std::get<SpotFilters>(filters).minHeadway = seconds;
    }
    const auto asked = correctionsOf(p);
    if (const LineRefusal* why = std::get_if<LineRefusal>(&asked)) {
        return refused(context, QStringLiteral("stats"), *why);
    }
    int bins = 5;
    if (p.isSet(QStringLiteral("bins"))) {
        bool ok = false;
        bins = p.value(QStringLiteral("bins")).toInt(&ok);
        if (!ok || !isStudyBinWidth(bins)) {
            return refused(context, QStringLiteral("stats"),
                           QStringLiteral("--bins must be 1, 2, 5 or 10"),
                           isNumberForm(p.value(QStringLiteral("bins"))) ? exit_status::Refused
                                                                         : exit_status::Usage);
        }
    }
    const bool json = p.isSet(QStringLiteral("json"));
    const bool csv = p.isSet(QStringLiteral("csv"));
    if (json && csv) {
        return refused(context, QStringLiteral("stats"),
                       QStringLiteral("give --json or --csv, not both"), exit_status::Usage);
    }
    const bool bom = p.isSet(QStringLiteral("bom"));
    const bool tableSet = p.isSet(QStringLiteral("table"));
    // Comes before the table's name is checked, so --table with any name but without --csv is told
    // that it goes with --csv. With both options on the line the message names --bom.
    if ((bom || tableSet) && !csv) {
        return refused(context, QStringLiteral("stats"),
                       QStringLiteral("--%1 goes with --csv").arg(QLatin1String(bom ? "bom" : "table")),
                       exit_status::Usage);
    }
    // "figures" stands in when --table is absent, so the lookup succeeds for text and JSON output
    // too, where its result is not used.
    const QString tableName =
        tableSet ? p.value(QStringLiteral("table")) : QStringLiteral("figures");
    const std::optional<StudyTable> table = studyTableNamed(tableName);
    if (!table) {
        return refused(context, QStringLiteral("stats"),
                       QStringLiteral("--table must be figures, bins, hours, dates, directions "
                                      "or all, or volume, peaks or weekhours"));
    }
    // The survey itself is not needed, only whether it exists. This has to stay ahead of
    // keepStudyCorrections, so that nothing is stored for a batch that is not there.
    if (!readShownSurvey(db, batch)) {
        return unknownBatch(context, batch);
    }
    // Corrections on the line are kept with the survey, over the kept ones;
    // a database that cannot keep them still gives the study they ask for.
    std::optional<SpotCorrections> corrections;
    // The merged corrections are both stored and used for this study. With an angle of 30 kept and
    // a zone asked for on the line, the survey afterwards holds both. If the line asks for none,
    // the optional stays empty and nothing is written.
    if (const AskedCorrections& line = std::get<AskedCorrections>(asked); line.any()) {
        corrections = line.over(readStudyCorrections(db, batch));
        try {
            keepStudyCorrections(db, batch, *corrections);
        } catch (const StoreError& e) {
            // complain is used for its message alone: the status is Ok and its result is dropped,
            // so the run goes on to the study.
            complain(context, exit_status::Ok,
                     QStringLiteral("stats: warning: the angle and school zone could not be kept "
                                    "with the survey (%1); this study uses them all the same")
                         .arg(e.message()));
        }
    }
    const SpotSpeedStudy study =
        computeSpotSpeedStudy(db, batch, std::get<SpotFilters>(filters), bins, corrections);
    // Must come before any output, since the text and CSV writers read study.all without a test.
    // Corrections stored just above stay stored even when the study ends here.
    if (study.empty()) {
        return complain(context, exit_status::Refused, nothingKept(study));
    }
    if (json) {
        return writeWhole(context, jsonBytes(studyJson(study)));
    }
    if (!csv) {
        return writeWhole(context, studyText(study).toUtf8());
    }
    // studyCsv writes no byte-order mark, so it is put in front here; for the single tables
    // writeTidyCsv gets the flag and does it.
    if (*table == StudyTable::All) {
        return writeWhole(context, (bom ? kUtf8Bom.toByteArray() : QByteArray()) + studyCsv(study));
    }
    QByteArray bytes;
    // Each piece is copied into the buffer, as a view does not own its bytes. The callback answers
    // true because adding to memory has no failure to report; the finished table then goes out in
    // one write.
    writeTidyCsv(tidyStudyTable(study, *table),
                 [&bytes](QByteArrayView piece) {
                     bytes.append(piece);
                     return true;
                 },
                 bom);
    return writeWhole(context, bytes);
}

int runCompare(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const auto filters = filtersOf(p);
    if (const LineRefusal* why = std::get_if<LineRefusal>(&filters)) {
        return refused(context, QStringLiteral("compare"), *why);
    }
    const QString pdf = p.value(QStringLiteral("pdf"));
    // An empty name is looked at first, so --pdf "" together with --json is told to name the file.
    // Past this point a pdf name that is not empty means that --json was not given.
    if (p.isSet(QStringLiteral("pdf")) && (pdf.isEmpty() || p.isSet(QStringLiteral("json")))) {
        return pdf.isEmpty()
                   ? refused(context, QStringLiteral("compare"),
                             QStringLiteral("name the PDF file with --pdf"))
                   : refused(context, QStringLiteral("compare"),
                             QStringLiteral("give --json or --pdf, not both"), exit_status::Usage);
    }
    ComparisonOptions options;
    if (p.isSet(QStringLiteral("limit"))) {
        const QString text = p.value(QStringLiteral("limit"));
        // The same digits test as in stats. A limit of 0 is accepted here, unlike --zone-limit,
        // which starts at 1.
        bool ok = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        const qint64 limit = ok ? text.toLongLong(&ok) : 0;
        if (!ok || limit > kHighestMeasuredSpeed) {
            // No number at all is a wrong line; a number out of range is refused.
            return refused(context, QStringLiteral("compare"),
                           QStringLiteral("--limit must be a whole speed from 0 to %1")
                               .arg(kHighestMeasuredSpeed),
                           isNumberForm(text) ? exit_status::Refused : exit_status::Usage);
        }
        options.limit = limit;
    }
    std::vector<SpotSpeedStudy> studies;
    std::vector<ShownSurvey> surveys;
    // The headers, surveys and studies grow in step, so the same index means the same batch in all
    // three, in the order of the line. That order counts: the first batch is the one the others
    // are compared with.
    for (const QString& batch : p.positionalArguments()) {
        std::optional<ShownSurvey> survey = readShownSurvey(db, batch);
        if (!survey) {
            return unknownBatch(context, batch);
        }
        // The header is copied before the survey is moved away on the next line; the other way
        // round it would be read from a moved-from object.
        options.headers.push_back(survey->header);
        surveys.push_back(std::move(*survey));
        studies.push_back(computeSpotSpeedStudy(db, batch, std::get<SpotFilters>(filters)));
        // Stops at the first survey that kept no vehicle and names it, so compareStudies gets only
        // studies with figures.
        if (studies.back().empty()) {
            return complain(context, exit_status::Refused, nothingKept(studies.back()));
        }
    }
    SpotComparison comparison;
    try {
        // The studies are moved in, so from here on they are reached through comparison.studies.
        comparison = compareStudies(std::move(studies), options);
    } catch (const StudyRefused& e) {
        return refused(context, QStringLiteral("compare"), e.message());
    }
    if (p.isSet(QStringLiteral("json"))) {
        return writeWhole(context, jsonBytes(comparisonJson(comparison)));
    }
    if (!pdf.isEmpty()) {
        return writeComparisonPdf(context, comparison, surveys, pdf);
    }
    QString text;
    for (const SpotSpeedStudy& study : comparison.studies) {
        // Only the first three notes of each survey go above the table, where stats prints all of
        // them; mid copes with a shorter list. The block of notes for one survey follows the other
        // without an empty line.
        const QStringList notes = studyNotes(study);
        text += lines(notes.mid(0, 3));
    }
    text += comparisonLimitText(comparison) + u'\n';
    for (const QString& warning : comparison.warnings) {
        text += QStringLiteral("Warning: ") + warning + u'\n';
    }
    text += u'\n' + textTableOf(comparisonTable(comparison));
    return writeWhole(context, text.toUtf8());
}

}  // namespace vimbel
