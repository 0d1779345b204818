#include "stats/spot_speed.h"

#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "stats/summary.h"
#include "store/stored_forms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <span>

namespace vimbel {

namespace {

// The fastest reading a sign gives, with room to spare in either unit; a
// stored speed above it (or below 0) is no measurement.
constexpr qint64 kHighestSpeed = kHighestMeasuredSpeed;
constexpr int kSpeeds = int(kHighestSpeed) + 1;
constexpr qint64 kMinutesPerDay = 1440;

// Speed -> vehicles for every speed a sign measures.
using Histogram = std::vector<qint64>;

Histogram emptyHistogram() {
    return Histogram(size_t(kSpeeds), 0);
}

// The speeds a tally's vehicles were read at lie within [low, high]: a
// histogram's counts are looked for there alone.
struct SpeedRange {
    int low = 0;
    int high = kSpeeds - 1;
};

// An empty histogram (one never made, for a period without a vehicle) holds
// no speed.
std::vector<std::pair<qint64, qint64>> speedCountsOf(const Histogram& histogram,
                                                     SpeedRange range = {}) {
    std::vector<std::pair<qint64, qint64>> counts;
    if (histogram.empty()) {
        return counts;
    }
    for (int speed = range.low; speed <= range.high; ++speed) {
        if (histogram[size_t(speed)] != 0) {
            counts.emplace_back(speed, histogram[size_t(speed)]);
        }
    }
    return counts;
}

int paceWidth(const QString& unit) {
    if (unit == QLatin1String("MPH")) {
        return 10;
    }
    if (unit == QLatin1String("KPH")) {
        return 16;
    }
    throw StoreError(QStringLiteral("The radar mode %1 is neither MPH nor KPH").arg(unit));
}

double percentOf(qint64 part, qint64 whole) {
    return whole == 0 ? 0.0 : 100.0 * double(part) / double(whole);
}

// A reading corrected by the factor, as a whole speed: its whole part. A
// hair of rounding must not put an exact product one below.
qint64 wholeSpeed(qint64 speed, double factor) {
    return factor == 1.0 ? speed : qint64(std::floor(double(speed) * factor + 1e-9));
}

// Whether a reading corrected by the factor is faster than the limit.
bool isFaster(qint64 speed, double factor, qint64 limit) {
    return factor == 1.0 ? speed > limit : double(speed) * factor > double(limit) + 1e-9;
}

qint64 vehiclesFaster(const std::vector<std::pair<qint64, qint64>>& counts, double factor,
                      qint64 limit) {
    qint64 over = 0;
    for (const auto& [speed, vehicles] : counts) {
        if (isFaster(speed, factor, limit)) {
            over += vehicles;
        }
    }
    return over;
}

// The tally with each reading corrected to its whole speed, ascending.
std::vector<std::pair<qint64, qint64>> wholeSpeedCounts(
    const std::vector<std::pair<qint64, qint64>>& counts, double factor) {
    if (factor == 1.0) {
        return counts;
    }
    std::vector<std::pair<qint64, qint64>> whole;
    for (const auto& [speed, vehicles] : counts) {
        const qint64 w = wholeSpeed(speed, factor);
        if (!whole.empty() && whole.back().first == w) {
            whole.back().second += vehicles;
        } else {
            whole.emplace_back(w, vehicles);
        }
    }
    return whole;
}

// The speed at 0-based rank i of the ascending speeds.
qint64 speedAtRank(const std::vector<std::pair<qint64, qint64>>& counts, qint64 rank) {
    qint64 seen = 0;
    for (const auto& [speed, vehicles] : counts) {
        seen += vehicles;
        if (rank < seen) {
            return speed;
        }
    }
    return counts.back().first;
}

// The value at rank k/100 x (n - 1), linear between the two neighbours:
// the spreadsheet's inclusive percentile. The rank is kept as a whole
// numerator over 100, so 85 % of 20 is exactly rank 17.
double percentile(const std::vector<std::pair<qint64, qint64>>& counts, qint64 n, int k) {
    const qint64 scaled = qint64(k) * (n - 1);
    const qint64 below = scaled / 100;
    const qint64 rest = scaled % 100;
    const double low = double(speedAtRank(counts, below));
    if (rest == 0) {
        return low;
    }
    const double high = double(speedAtRank(counts, below + 1));
    return low + (high - low) * double(rest) / 100.0;
}

// N = S^2 K^2 (2 + U^2) / (2 E^2) at 95 % confidence (K = 1.96) and a
// permitted error E of 1 unit, rounded up to whole vehicles.
SampleSize sampleSize(double standardDeviation, double u, qint64 count) {
    constexpr double k = 1.96;
    constexpr double e = 1.0;
    const double n = standardDeviation * standardDeviation * k * k * (2.0 + u * u) / (2.0 * e * e);
    // A hair of rounding must not ask for one vehicle more.
    const qint64 needed = qint64(std::ceil(n - 1e-9));
    return {needed, count >= needed};
}

Pace paceOf(const std::vector<std::pair<qint64, qint64>>& counts, qint64 n, qint64 width) {
    const qint64 highest = counts.back().first;
    // The pace is the lowest start a whose range [a, a + width - 1] holds the
    // most vehicles. Every start from the first range that reaches the
    // slowest vehicle is tried, no lower than 0: a range of speeds below
    // zero holds nothing.
    const qint64 first = std::max<qint64>(0, counts.front().first - width + 1);
    std::vector<qint64> at(size_t(highest - first + 1), 0);
    for (const auto& [speed, vehicles] : counts) {
        at[size_t(speed - first)] = vehicles;
    }
    qint64 inside = 0;
    for (qint64 s = first; s < first + width && s <= highest; ++s) {
        inside += at[size_t(s - first)];
    }
    qint64 bestLow = first;
    qint64 best = inside;
    for (qint64 a = first + 1; a <= highest; ++a) {
        inside -= at[size_t(a - 1 - first)];
        if (a + width - 1 <= highest) {
            inside += at[size_t(a + width - 1 - first)];
        }
        if (inside > best) {
            best = inside;
            bestLow = a;
        }
    }
    Pace pace;
    pace.low = bestLow;
    pace.high = bestLow + width - 1;
    pace.count = best;
    qint64 below = 0;
    for (const auto& [speed, vehicles] : counts) {
        if (speed < pace.low) {
            below += vehicles;
        }
    }
    pace.percent = percentOf(best, n);
    pace.belowPercent = percentOf(below, n);
    pace.abovePercent = percentOf(n - best - below, n);
    return pace;
}

std::vector<SpeedBin> binsOf(const std::vector<std::pair<qint64, qint64>>& counts, qint64 n,
                             int width) {
    const qint64 first = counts.front().first / width * width;
    const qint64 last = counts.back().first / width * width;
    std::vector<SpeedBin> bins;
    qint64 cumulative = 0;
    auto next = counts.begin();
    for (qint64 low = first; low <= last; low += width) {
        SpeedBin bin{low, low + width - 1, 0, 0, 0};
        while (next != counts.end() && next->first <= bin.high) {
            bin.count += next->second;
            ++next;
        }
        cumulative += bin.count;
        bin.percent = percentOf(bin.count, n);
        bin.cumulativePercent = percentOf(cumulative, n);
        bins.push_back(bin);
    }
    return bins;
}

// A period's figures from its speeds and its vehicles over the limit in
// force (counted as they were tallied, each against its own time's limit).
PeriodFigures periodOf(const Histogram& histogram, qint64 over, double factor,
                       SpeedRange range) {
    const auto counts = speedCountsOf(histogram, range);
    PeriodFigures period;
    qint64 sum = 0;
    for (const auto& [speed, vehicles] : counts) {
        period.volume += vehicles;
        sum += speed * vehicles;
    }
    if (period.volume == 0) {
        return period;
    }
    period.mean = double(sum) / double(period.volume) * factor;
    period.p85 = percentile(counts, period.volume, 85) * factor;
    period.maximum = double(counts.back().first) * factor;
    period.overLimitPercent = percentOf(over, period.volume);
    return period;
}

std::optional<SpeedFigures> figuresOrNothing(const Histogram& histogram, const Histogram& inZone,
                                             const QString& unit, qint64 postedLimit,
                                             int binWidth, double factor,
                                             const std::optional<SchoolZone>& zone,
                                             SpeedRange range) {
    const auto counts = speedCountsOf(histogram, range);
    if (counts.empty()) {
        return std::nullopt;
    }
    if (!zone) {
        return speedFiguresOf(counts, unit, postedLimit, binWidth, factor);
    }
    const ZoneCounts zoneCounts{speedCountsOf(inZone, range), zone->limit};
    return speedFiguresOf(counts, unit, postedLimit, binWidth, factor, &zoneCounts);
}

// A date and time as minutes since the start of the Julian calendar, read
// as a wall clock (no time zone, no daylight saving).
qint64 minutesOf(const QDate& date, int minuteOfDay) {
    return date.toJulianDay() * kMinutesPerDay + minuteOfDay;
}

qint64 minutesOf(const QDateTime& when) {
    return minutesOf(when.date(), when.time().hour() * 60 + when.time().minute());
}

bool isWeekend(const QDate& date) {
    return date.dayOfWeek() >= 6;
}

bool keepsDay(StudyDays days, const QDate& date) {
    switch (days) {
        case StudyDays::Weekdays:
            return !isWeekend(date);
        case StudyDays::Weekend:
            return isWeekend(date);
        default:
            return true;
    }
}

// "HH:MM" as minutes of the day; -1 when it is no time.
int minuteOfDay(const unsigned char* text, int bytes) {
    if (text == nullptr || bytes != 5 || text[2] != ':') {
        return -1;
    }
    for (int i : {0, 1, 3, 4}) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
    }
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    return hour < 24 && minute < 60 ? hour * 60 + minute : -1;
}

// 0 approaching, 1 receding, 2 unknown, 3 any other text.
int directionIndex(const unsigned char* text, int bytes) {
    if (text != nullptr && bytes == 1) {
        switch (text[0]) {
            case '+':
                return 0;
            case '-':
                return 1;
            case '?':
                return 2;
            default:
                break;
        }
    }
    return 3;
}

int directionIndex(const QString& direction) {
    const QByteArray bytes = direction.toUtf8();
    return directionIndex(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          int(bytes.size()));
}

constexpr int kQuarters = 96;  // quarter hours of a day
constexpr int kWeekHours = 168;

// One date's kept vehicles: their speeds, those over the limit in force,
// and the vehicles of each quarter hour in each stream (approaching,
// receding, any other direction).
struct DayTally {
    Histogram speeds = emptyHistogram();
    qint64 over = 0;
    std::array<std::array<qint64, kQuarters>, 3> quarters{};
};

// The kept vehicles, tallied per direction, hour of day, date and hour of
// the week; in one pass over the survey's rows, each read in place. Those
// that passed while a school zone's limit was in force are tallied once
// more per direction, and every over-limit count is against the limit in
// force when the vehicle passed.
struct Tally {
    std::array<Histogram, 4> directions{emptyHistogram(), emptyHistogram(), emptyHistogram(),
                                        emptyHistogram()};
    // Made only with a school zone.
    std::array<Histogram, 4> directionsInZone;
    std::array<Histogram, 24> hours;
    std::array<qint64, 24> hoursOver{};
    std::map<qint64, DayTally> dates;  // Julian day -> its vehicles
    // Made on the first vehicle of each hour of the week: a short survey
    // fills few of them.
    std::vector<Histogram> weekHours = std::vector<Histogram>(size_t(kWeekHours));
    std::array<qint64, kWeekHours> weekOver{};
    std::array<qint64, kWeekHours> weekOverPlus10{};
    qint64 stored = 0;
    LeftOut leftOut;
    // The slowest and fastest kept speeds; empty (low above high) with none.
    SpeedRange speeds{kSpeeds, -1};
    std::optional<qint64> firstDay;  // Julian days of the earliest and latest readable dates
    std::optional<qint64> lastDay;
    // With a minimum headway: the offset of the last vehicle seen in each
    // stream (approaching, receding, any other direction), and whether the
    // rows came out of offset order, so that the pass must be made again in
    // that order.
    std::array<std::optional<qint64>, 3> lastOffset;
    bool outOfOrder = false;

    Tally() { hours.fill(emptyHistogram()); }
};

// Whether a row's date is the text seen before, asked of every row: a
// stored date ("yyyy-MM-dd") compared in place, without a library call.
bool sameText(QByteArrayView seen, QByteArrayView text) {
    constexpr qsizetype kStoredDate = 10;
    if (seen.size() != text.size()) {
        return false;
    }
    if (text.size() == kStoredDate) {
        return std::memcmp(seen.data(), text.data(), kStoredDate) == 0;
    }
    return seen == text;
}

// Which of the rows read the current date applies to: dates come in runs,
// so each is read and judged once per run.
struct DateSeen {
    QByteArray text;
    QDate date;
    bool kept = false;  // of the days asked for
    int weekday = 0;    // 1 Monday to 7 Sunday
    DayTally* day = nullptr;
};

// What the filters ask, in the forms each row is judged by.
struct TallyFilters {
    const SpotFilters& filters;
    std::optional<qint64> from;
    std::optional<qint64> to;
    int wanted = -1;
    qint64 headway = 0;  // seconds; 0 when every vehicle is counted
    qint64 postedLimit = 0;
    double factor = 1.0;
    const SchoolZone* zone = nullptr;

    TallyFilters(const SpotFilters& f, qint64 limit, const SpotCorrections& corrections)
        : filters(f),
          from(f.from ? std::optional<qint64>(minutesOf(*f.from)) : std::nullopt),
          to(f.to ? std::optional<qint64>(minutesOf(*f.to)) : std::nullopt),
          wanted(f.direction.isEmpty() ? -1 : directionIndex(f.direction)),
          headway(std::max<qint64>(0, f.minHeadway.value_or(0))),
          postedLimit(limit),
          factor(corrections.speedFactor()),
          zone(corrections.zone ? &*corrections.zone : nullptr) {}
};

// Whether the vehicle at this offset follows the one before it in its stream
// by less than the minimum headway. The headway belongs to the traffic, not
// to the study: it is measured against the vehicle before in the whole
// survey, whatever the other filters leave out, so every row passes here
// first. Vehicles that share a second are 0 s apart. A vehicle without a
// whole offset has no headway that could be measured: it is kept, and the
// next vehicle is measured against the one before it. The first vehicle of
// each stream is kept.
bool followsClosely(Tally& tally, const TallyFilters& f, int way,
                    const std::optional<qint64>& offset) {
    if (f.headway == 0 || !offset) {
        return false;
    }
    std::optional<qint64>& last = tally.lastOffset[size_t(std::min(way, 2))];
    bool close = false;
    if (last) {
        if (*offset < *last) {
            tally.outOfOrder = true;
            return false;
        }
        qint64 gap = 0;
        close = !__builtin_sub_overflow(*offset, *last, &gap) && gap < f.headway;
    }
    last = offset;
    return close;
}

// One stored vehicle into the tally.
void tallyRow(Tally& tally, DateSeen& seen, const TallyFilters& f, QByteArrayView date,
              bool dateIsNull, QByteArrayView time, QByteArrayView direction,
              const std::optional<qint64>& speedValue, const std::optional<qint64>& offset) {
    const SpotFilters& filters = f.filters;
    ++tally.stored;
    const int way = directionIndex(reinterpret_cast<const unsigned char*>(direction.data()),
                                   int(direction.size()));
    const bool close = followsClosely(tally, f, way, offset);
    if (!speedValue || *speedValue < 0 || *speedValue > kHighestSpeed) {
        ++tally.leftOut.noSpeed;
        return;
    }
    const qint64 speed = *speedValue;
    if (dateIsNull) {
        ++tally.leftOut.noDateTime;
        return;
    }
    if (!sameText(seen.text, date)) {
        seen.text = date.toByteArray();
        seen.date = dateFromStored(QString::fromLatin1(seen.text));
        seen.kept = seen.date.isValid() && keepsDay(filters.days, seen.date);
        seen.day = nullptr;
        seen.weekday = seen.date.isValid() ? seen.date.dayOfWeek() : 0;
        if (seen.date.isValid()) {
            const qint64 day = seen.date.toJulianDay();
            tally.firstDay = std::min(tally.firstDay.value_or(day), day);
            tally.lastDay = std::max(tally.lastDay.value_or(day), day);
        }
    }
    const int minute =
        minuteOfDay(reinterpret_cast<const unsigned char*>(time.data()), int(time.size()));
    if (!seen.date.isValid() || minute < 0) {
        ++tally.leftOut.noDateTime;
        return;
    }
    const qint64 when = minutesOf(seen.date, minute);
    if ((f.from && when < *f.from) || (f.to && when >= *f.to)) {
        ++tally.leftOut.outsideWindow;
        return;
    }
    if (f.wanted >= 0 && way != f.wanted) {
        ++tally.leftOut.otherDirection;
        return;
    }
    if (!seen.kept) {
        ++tally.leftOut.otherDays;
        return;
    }
    if (filters.minSpeed && speed < *filters.minSpeed) {
        ++tally.leftOut.belowMinimum;
        return;
    }
    if (filters.maxSpeed && speed > *filters.maxSpeed) {
        ++tally.leftOut.aboveMaximum;
        return;
    }
    if (close) {
        ++tally.leftOut.closeFollowing;
        return;
    }
    if (seen.day == nullptr) {
        seen.day = &tally.dates[seen.date.toJulianDay()];
    }
    const int hour = minute / 60;
    const bool inZone = f.zone != nullptr && f.zone->inForce(seen.weekday, minute);
    const qint64 limit = inZone ? f.zone->limit : f.postedLimit;
    const qint64 over = isFaster(speed, f.factor, limit) ? 1 : 0;
    const size_t weekHour = size_t((seen.weekday - 1) * 24 + hour);
    tally.speeds.low = std::min(tally.speeds.low, int(speed));
    tally.speeds.high = std::max(tally.speeds.high, int(speed));
    ++tally.directions[size_t(way)][size_t(speed)];
    if (inZone) {
        Histogram& zoned = tally.directionsInZone[size_t(way)];
        if (zoned.empty()) {
            zoned = emptyHistogram();
        }
        ++zoned[size_t(speed)];
    }
    ++tally.hours[size_t(hour)][size_t(speed)];
    tally.hoursOver[size_t(hour)] += over;
    ++seen.day->speeds[size_t(speed)];
    seen.day->over += over;
    ++seen.day->quarters[size_t(std::min(way, 2))][size_t(minute / 15)];
    Histogram& weekSpeeds = tally.weekHours[weekHour];
    if (weekSpeeds.empty()) {
        weekSpeeds = emptyHistogram();
    }
    ++weekSpeeds[size_t(speed)];
    tally.weekOver[weekHour] += over;
    if (over != 0 && isFaster(speed, f.factor, limit + 10)) {
        ++tally.weekOverPlus10[weekHour];
    }
}

// Every how many vehicles read the study tells its watcher (a power of two).
constexpr qint64 kRowsPerReport = 65536;

// One pass over the survey's vehicles through the store, every vehicle handed
// back as stored: a file reads them in place, a server sends them in one
// stream, which costs it less than grouping them would (a month of a busy
// road's vehicles counted by the quarter hour took the server three times
// as long to sort as to send). A minimum headway needs each vehicle after
// the one before it: a file's vehicles come in the order they passed as
// imported, and only when they do not is the pass made again in offset
// order; a server sorts them by offset at once.
Tally tallyOf(const Database& db, const QString& batchNumber, const SpotFilters& filters,
              qint64 postedLimit, const SpotCorrections& corrections, qint64 vehicles,
              const Progress& progress) {
    const TallyFilters f(filters, postedLimit, corrections);
    const bool byHeadway = f.headway > 0;
    const auto pass = [&](bool inOffsetOrder) {
        Statement q(db, QStringLiteral("SELECT Date, Time, Veh_Direction, Speed") +
                            (byHeadway ? QStringLiteral(", Offset") : QString()) +
                            QStringLiteral(" FROM Veh_Data WHERE Batch_Number = ?1") +
                            (inOffsetOrder ? QStringLiteral(" ORDER BY Offset, rowid") : QString()));
        q.bind(1, batchNumber);
        Tally tally;
        DateSeen seen;
        // Date, time, direction, speed and, by headway, the offset: read
        // together, which is most of what a row costs on a file.
        std::array<ColumnRead, 5> row{};
        for (size_t i = 0; i < row.size(); ++i) {
            row[i].column = int(i);
            row[i].asInteger = i >= 3;
        }
        const std::span<ColumnRead> read(row.data(), byHeadway ? 5 : 4);
        qint64 rows = 0;
        while (q.step()) {
            if ((++rows & (kRowsPerReport - 1)) == 0) {
                progress.report(rows, std::max(rows, vehicles));
            }
            q.read(read);
            tallyRow(tally, seen, f, row[0].text, row[0].null, row[1].text, row[2].text,
                     row[3].integer, byHeadway ? row[4].integer : std::nullopt);
            if (tally.outOfOrder) {
                break;
            }
        }
        return tally;
    };
    Tally tally = pass(byHeadway && db.isServer());
    if (tally.outOfOrder) {
        tally = pass(true);
    }
    return tally;
}

struct SurveyFacts {
    QString unit;
    qint64 postedLimit = 0;
    qint64 vehicles = 0;  // as its Summary counted them; 0 when it has none
    std::optional<qint64> start;  // minutes, as minutesOf
    std::optional<qint64> stop;
};

SurveyFacts surveyFacts(const Database& db, const QString& batchNumber) {
    const std::optional<ShownSurvey> survey = readShownSurvey(db, batchNumber);
    if (!survey) {
        throw StoreError(
            QStringLiteral("no survey is stored under the batch number \"%1\"").arg(batchNumber));
    }
    SurveyFacts facts;
    facts.unit = survey->header.radarMode;
    facts.postedLimit = postedLimitValue(survey->header.violationAlert);
    facts.vehicles = survey->summary.totalVehicles.trimmed().toLongLong();
    const FlowSpan span = flowSpanOf(*survey);
    const QDate startDate = dateFromShown(span.startDate);
    const QTime startTime = timeFromShown(span.startTime);
    const QDate stopDate = dateFromShown(span.stopDate);
    const QTime stopTime = timeFromShown(span.stopTime);
    if (startDate.isValid() && startTime.isValid() && stopDate.isValid() && stopTime.isValid()) {
        facts.start = minutesOf(startDate, startTime.hour() * 60 + startTime.minute());
        facts.stop = minutesOf(stopDate, stopTime.hour() * 60 + stopTime.minute());
    }
    return facts;
}

// The dates covered from 00:00 to 24:00 by the survey and by the window,
// of the days asked for. Without a readable start and stop, the survey
// covers the dates between its first and last vehicles' dates.
std::vector<QDate> wholeDaysOf(const SurveyFacts& facts, const Tally& tally,
                               const SpotFilters& filters) {
    std::optional<qint64> start = facts.start;
    std::optional<qint64> stop = facts.stop;
    if (!start || !stop) {
        if (!tally.firstDay || !tally.lastDay) {
            return {};
        }
        start = (*tally.firstDay + 1) * kMinutesPerDay;
        stop = *tally.lastDay * kMinutesPerDay;
    }
    if (filters.from) {
        start = std::max(*start, minutesOf(*filters.from));
    }
    if (filters.to) {
        stop = std::min(*stop, minutesOf(*filters.to));
    }
    std::vector<QDate> days;
    for (qint64 day = (*start + kMinutesPerDay - 1) / kMinutesPerDay;
         (day + 1) * kMinutesPerDay <= *stop; ++day) {
        const QDate date = QDate::fromJulianDay(day);
        if (keepsDay(filters.days, date)) {
            days.push_back(date);
        }
    }
    return days;
}

// A day's vehicles of each quarter hour in each stream, with the first
// quarters of the next date after its own: an afternoon peak hour may start
// as late as 23:45.
constexpr int kPeakQuarters = kQuarters + 3;
using QuarterSeries = std::array<std::array<double, kPeakQuarters>, 3>;

QuarterSeries quarterSeriesOf(const Tally& tally, qint64 day) {
    QuarterSeries series{};
    const auto add = [&](qint64 date, int from, int to, int at) {
        const auto found = tally.dates.find(date);
        if (found == tally.dates.end()) {
            return;
        }
        for (size_t way = 0; way < 3; ++way) {
            for (int q = from; q < to; ++q) {
                series[way][size_t(at + q - from)] += double(found->second.quarters[way][size_t(q)]);
            }
        }
    };
    add(day, 0, kQuarters, 0);
    add(day + 1, 0, 3, kQuarters);
    return series;
}

std::optional<DirectionalSplit> splitOf(double approaching, double receding, double all) {
    if (all <= 0) {
        return std::nullopt;
    }
    return DirectionalSplit{100.0 * approaching / all, 100.0 * receding / all};
}

// The hour starting on a quarter from first to last (quarter indexes) with
// the most vehicles, the earliest on a tie; none when none of them holds a
// vehicle.
std::optional<PeakHour> peakOf(const QuarterSeries& series, int first, int last,
                               double dayVolume) {
    const auto quarter = [&](int q) {
        return series[0][size_t(q)] + series[1][size_t(q)] + series[2][size_t(q)];
    };
    int best = first;
    double bestVolume = -1;
    for (int start = first; start <= last; ++start) {
        double volume = 0;
        for (int q = start; q < start + 4; ++q) {
            volume += quarter(q);
        }
        if (volume > bestVolume) {
            bestVolume = volume;
            best = start;
        }
    }
    if (bestVolume <= 0 || dayVolume <= 0) {
        return std::nullopt;
    }
    PeakHour peak;
    peak.start = QTime(best / 4, best % 4 * 15);
    peak.volume = bestVolume;
    double approaching = 0;
    double receding = 0;
    for (int q = best; q < best + 4; ++q) {
        peak.busiestQuarter = std::max(peak.busiestQuarter, quarter(q));
        approaching += series[0][size_t(q)];
        receding += series[1][size_t(q)];
    }
    peak.peakHourFactor = bestVolume / (4.0 * peak.busiestQuarter);
    peak.kFactor = bestVolume / dayVolume;
    peak.split = *splitOf(approaching, receding, bestVolume);
    return peak;
}

DayVolume dayVolumeOf(const QuarterSeries& series, const QDate& date) {
    DayVolume day;
    day.date = date;
    double approaching = 0;
    double receding = 0;
    for (int q = 0; q < kQuarters; ++q) {
        approaching += series[0][size_t(q)];
        receding += series[1][size_t(q)];
        day.volume += series[0][size_t(q)] + series[1][size_t(q)] + series[2][size_t(q)];
    }
    day.split = splitOf(approaching, receding, day.volume);
    day.morningPeak = peakOf(series, 0, kQuarters / 2 - 1, day.volume);
    day.afternoonPeak = peakOf(series, kQuarters / 2, kQuarters - 1, day.volume);
    return day;
}

TrafficVolume trafficVolumeOf(const Tally& tally, const std::vector<QDate>& wholeDays) {
    TrafficVolume volume;
    double all = 0;
    double weekdays = 0;
    double weekend = 0;
    QuarterSeries weekdaySum{};
    for (const QDate& date : wholeDays) {
        const QuarterSeries series = quarterSeriesOf(tally, date.toJulianDay());
        DayVolume day = dayVolumeOf(series, date);
        all += day.volume;
        if (isWeekend(date)) {
            ++volume.weekendDays;
            weekend += day.volume;
        } else {
            ++volume.weekdays;
            weekdays += day.volume;
            for (size_t way = 0; way < 3; ++way) {
                for (size_t q = 0; q < size_t(kPeakQuarters); ++q) {
                    weekdaySum[way][q] += series[way][q];
                }
            }
        }
        volume.days.push_back(std::move(day));
    }
    if (!wholeDays.empty()) {
        volume.averageDaily = all / double(wholeDays.size());
    }
    if (volume.weekendDays > 0) {
        volume.averageWeekendDay = weekend / double(volume.weekendDays);
    }
    if (volume.weekdays > 0) {
        volume.averageWeekday = weekdays / double(volume.weekdays);
        for (auto& way : weekdaySum) {
            for (double& q : way) {
                q /= double(volume.weekdays);
            }
        }
        volume.averageWeekdayVolume = dayVolumeOf(weekdaySum, QDate());
    }
    return volume;
}

// The minutes [start, stop) the survey and the window cover, as minutesOf.
// Without a readable start and stop, the survey covers its first vehicle's
// date to its last's, whole.
std::optional<std::pair<qint64, qint64>> coveredSpan(const SurveyFacts& facts, const Tally& tally,
                                                     const SpotFilters& filters) {
    std::optional<qint64> start = facts.start;
    std::optional<qint64> stop = facts.stop;
    if (!start || !stop) {
        if (!tally.firstDay || !tally.lastDay) {
            return std::nullopt;
        }
        start = *tally.firstDay * kMinutesPerDay;
        stop = (*tally.lastDay + 1) * kMinutesPerDay;
    }
    if (filters.from) {
        start = std::max(*start, minutesOf(*filters.from));
    }
    if (filters.to) {
        stop = std::min(*stop, minutesOf(*filters.to));
    }
    if (*stop <= *start) {
        return std::nullopt;
    }
    return std::pair{*start, *stop};
}

WeekHours weekHoursOf(const Tally& tally, const SurveyFacts& facts, const SpotFilters& filters,
                      double factor) {
    WeekHours week;
    // Julian day 0 was a Monday.
    const auto weekdayOf = [](qint64 day) { return int(day % 7) + 1; };
    if (const auto span = coveredSpan(facts, tally, filters)) {
        const auto [start, stop] = *span;
        // Every clock hour with a minute inside the span, on the days asked for.
        for (qint64 hour = start / 60; hour * 60 < stop; ++hour) {
            const qint64 day = hour / 24;
            if (keepsDay(filters.days, QDate::fromJulianDay(day))) {
                ++week.cells[size_t((weekdayOf(day) - 1) * 24 + hour % 24)].occurrences;
            }
        }
        for (qint64 day = start / kMinutesPerDay; day * kMinutesPerDay < stop; ++day) {
            if (keepsDay(filters.days, QDate::fromJulianDay(day))) {
                ++week.weekdayOccurrences[size_t(weekdayOf(day) - 1)];
            }
        }
    }
    for (size_t i = 0; i < size_t(kWeekHours); ++i) {
        WeekHour& cell = week.cells[i];
        cell.weekday = int(i / 24) + 1;
        cell.hour = int(i % 24);
        const PeriodFigures period =
            periodOf(tally.weekHours[i], tally.weekOver[i], factor, tally.speeds);
        cell.vehicles = period.volume;
        cell.overLimit = tally.weekOver[i];
        cell.overLimitPlus10 = tally.weekOverPlus10[i];
        cell.mean = period.mean;
        cell.p85 = period.p85;
        cell.overLimitPercent = period.overLimitPercent;
        if (cell.occurrences > 0) {
            cell.vehiclesPerWeek = double(cell.vehicles) / double(cell.occurrences);
            cell.overLimitPlus10PerWeek = double(cell.overLimitPlus10) / double(cell.occurrences);
        }
    }
    std::vector<int> ranked;
    for (int i = 0; i < kWeekHours; ++i) {
        if (week.cells[size_t(i)].overLimitPlus10PerWeek.value_or(0) > 0) {
            ranked.push_back(i);
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
        return *week.cells[size_t(a)].overLimitPlus10PerWeek >
               *week.cells[size_t(b)].overLimitPlus10PerWeek;
    });
    ranked.resize(std::min<size_t>(ranked.size(), kEnforcementHours));
    week.enforcementHours = ranked;
    return week;
}

}  // namespace

QString noVehiclePassesMessage() {
    return QStringLiteral("No vehicle passes the filters.");
}

bool isStudyBinWidth(int width) {
    return width == 1 || width == 2 || width == 5 || width == 10;
}

SpeedFigures speedFiguresOf(const std::vector<std::pair<qint64, qint64>>& counts,
                            const QString& unit, qint64 postedLimit, int binWidth, double factor,
                            const ZoneCounts* zone) {
    SpeedFigures f;
    qint64 sum = 0;
    for (const auto& [speed, vehicles] : counts) {
        f.count += vehicles;
        sum += speed * vehicles;
    }
    const double rawMean = double(sum) / double(f.count);
    f.mean = rawMean * factor;
    if (f.count > 1) {
        double squares = 0;
        for (const auto& [speed, vehicles] : counts) {
            squares += double(vehicles) * (double(speed) - rawMean) * (double(speed) - rawMean);
        }
        f.standardDeviation = std::sqrt(squares / double(f.count - 1)) * factor;
        f.sampleForMean = sampleSize(*f.standardDeviation, 0.0, f.count);
        f.sampleFor85 = sampleSize(*f.standardDeviation, 1.04, f.count);
    }
    // Scaling every speed by one factor scales each percentile by it: the
    // ranks and their interpolation are the same.
    f.minimum = double(counts.front().first) * factor;
    f.maximum = double(counts.back().first) * factor;
    f.p15 = percentile(counts, f.count, 15) * factor;
    f.p50 = percentile(counts, f.count, 50) * factor;
    f.p85 = percentile(counts, f.count, 85) * factor;
    f.p95 = percentile(counts, f.count, 95) * factor;
    f.p98 = percentile(counts, f.count, 98) * factor;
    const auto whole = wholeSpeedCounts(counts, factor);
    f.pace = paceOf(whole, f.count, paceWidth(unit));
    for (size_t i = 0; i < f.overLimit.size(); ++i) {
        OverLimit& over = f.overLimit[i];
        over.margin = qint64(i) * 5;
        over.count = vehiclesFaster(counts, factor, postedLimit + over.margin);
        if (zone != nullptr) {
            over.count += vehiclesFaster(zone->speedCounts, factor, zone->limit + over.margin) -
                          vehiclesFaster(zone->speedCounts, factor, postedLimit + over.margin);
        }
        over.percent = percentOf(over.count, f.count);
    }
    f.atOrUnderLimit = f.count - f.overLimit[0].count;
    f.bins = binsOf(whole, f.count, binWidth);
    f.speedCounts = counts;
    f.speedFactor = factor;
    return f;
}

double measuredPercentile(const std::vector<std::pair<qint64, qint64>>& speedCounts, qint64 n,
                          int k) {
    return percentile(speedCounts, n, k);
}

SpotSpeedStudy computeSpotSpeedStudy(const Database& db, const QString& batchNumber,
                                     const SpotFilters& filters, int binWidth,
                                     const std::optional<SpotCorrections>& corrections,
                                     const Progress& progress) {
    if (!isStudyBinWidth(binWidth)) {
        throw StoreError(
            QStringLiteral("A speed bin is 1, 2, 5 or 10 units wide, not %1").arg(binWidth));
    }
    const SurveyFacts facts = surveyFacts(db, batchNumber);
    paceWidth(facts.unit);  // refuses a survey in no known unit
    const SpotCorrections used = corrections ? *corrections : readStudyCorrections(db, batchNumber);
    if (const Outcome angle = checkSignAngle(used.angle); !angle.ok) {
        throw StudyRefused(angle.why);
    }
    if (used.zone && used.zone->limit < 0) {
        throw StudyRefused(QStringLiteral("A school zone's limit is a speed of 0 or more"));
    }
    const Tally tally =
        tallyOf(db, batchNumber, filters, facts.postedLimit, used, facts.vehicles, progress);
    const double factor = used.speedFactor();

    SpotSpeedStudy study;
    study.batchNumber = batchNumber;
    study.unit = facts.unit;
    study.postedLimit = facts.postedLimit;
    study.binWidth = binWidth;
    study.filters = filters;
    study.stored = tally.stored;
    study.leftOut = tally.leftOut;
    study.corrections = used;

    Histogram all = emptyHistogram();
    Histogram allInZone = emptyHistogram();
    for (size_t d = 0; d < tally.directions.size(); ++d) {
        for (size_t s = 0; s < size_t(kSpeeds); ++s) {
            all[s] += tally.directions[d][s];
            if (!tally.directionsInZone[d].empty()) {
                allInZone[s] += tally.directionsInZone[d][s];
            }
        }
    }
    const qint64 limit = facts.postedLimit;
    const auto figures = [&](const Histogram& speeds, const Histogram& inZone) {
        return figuresOrNothing(speeds, inZone, facts.unit, limit, binWidth, factor, used.zone,
                                tally.speeds);
    };
    study.all = figures(all, allInZone);
    study.approaching = figures(tally.directions[0], tally.directionsInZone[0]);
    study.receding = figures(tally.directions[1], tally.directionsInZone[1]);
    study.unknown = figures(tally.directions[2], tally.directionsInZone[2]);
    for (size_t h = 0; h < 24; ++h) {
        study.hours[h] = periodOf(tally.hours[h], tally.hoursOver[h], factor, tally.speeds);
    }
    for (const auto& [day, tallied] : tally.dates) {
        study.days.push_back(
            {QDate::fromJulianDay(day), periodOf(tallied.speeds, tallied.over, factor, tally.speeds)});
        for (size_t h = 0; h < 24; ++h) {
            qint64 volume = 0;
            for (const auto& way : tallied.quarters) {
                volume += way[4 * h] + way[4 * h + 1] + way[4 * h + 2] + way[4 * h + 3];
            }
            if (volume > study.busiestHourVolume) {
                study.busiestHourVolume = volume;
                study.busiestHour = QDateTime(QDate::fromJulianDay(day), QTime(int(h), 0), Qt::UTC);
            }
        }
    }
    study.wholeDays = wholeDaysOf(facts, tally, filters);
    study.volume = trafficVolumeOf(tally, study.wholeDays);
    study.averageDailyVolume = study.volume.averageDaily;
    study.weekHours = weekHoursOf(tally, facts, filters, factor);
    return study;
}

}  // namespace vimbel
