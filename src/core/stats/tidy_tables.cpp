/*
 * Flattens a stored survey, or a speed study already worked out from one, into rows of typed cells
 * that can be written out as they are. The survey side starts with readTidySurvey, whose result
 * carries the batch, unit, limit, start and span that the vehicle walk and the flow bins read, so
 * it has to come first. Vehicles are then streamed one at a time to a visitor, while the flow bins
 * are counted in SQL runs or, on a server, in one statement. The study side reads no database and
 * lays the figures out by direction, hour, date or peak. A table's header and its row cells are
 * matched by position alone, so a column added to one must be added at the same place in the
 * other.
 */
#include "stats/tidy_tables.h"

#include "stats/spot_tables.h"
#include "stats/stored_survey.h"
#include "stats/summary.h"
#include "store/stored_forms.h"

#include <QLocale>
#include <algorithm>
#include <array>

namespace vimbel {

namespace {

constexpr qint64 kSecondsPerDay = 86400;

// Bins counted by one statement, as the grid's count runs them.
constexpr std::size_t kBinsPerStatement = 128;

// The vehicles of each bin with their directions and speeds: the same dates
// and times the grid's count compares, in SQL, as the store compares them,
// each row handed back.
QString binVehiclesSql(std::size_t bins) {
    // The bins stay the outer loop (CROSS JOIN keeps the order as written),
    // each a range of the date and time index: left to itself, the engine
    // walks every vehicle of the survey for each run of bins instead.
    return QStringLiteral("WITH bins (n, d, lo, hi) AS (VALUES %1) ").arg(binBoundsValues(bins)) +
           QStringLiteral(
               "SELECT bins.n, v.Veh_Direction, v.Speed "
               "FROM bins CROSS JOIN Veh_Data v WHERE v.Batch_Number = ?1 AND v.Date = bins.d "
               "AND v.Time >= bins.lo AND v.Time <= bins.hi");
}

// The server's form: every bin in one statement, each bin's vehicles found
// in the date and time index and its alike rows counted there (grouped
// inside, the bins stay the outer loop), and one row a bin brought back:
// its vehicles by direction ("+", "-", anything else) and its whole speeds
// a sign measures with their vehicles, as "speed vehicles" pairs apart by
// spaces.
QString serverBinVehiclesSql() {
    // The minus one turns the server's bin number into an index into the bounds. The IS NULL test
    // is needed because NULL NOT IN (...) is itself null, and the filter would drop those vehicles
    // from the count. A bin without vehicles gets nothing from the lateral join and so brings back
    // no row.
    return QStringLiteral(
               "SELECT bins.n - 1, sum(v.c) FILTER (WHERE v.dir = '+'), "
               "sum(v.c) FILTER (WHERE v.dir = '-'), "
               "sum(v.c) FILTER (WHERE v.dir IS NULL OR v.dir NOT IN ('+', '-')), "
               "string_agg(CAST(v.sp AS TEXT) || ' ' || CAST(v.c AS TEXT), ' ') "
               "FILTER (WHERE v.sp >= 0 AND v.sp <= %1) FROM ")
               .arg(kHighestMeasuredSpeed) +
           serverBinsFrom() +
           QStringLiteral(
               " CROSS JOIN LATERAL (SELECT Veh_Direction AS dir, Speed AS sp, count(*) AS c "
               "FROM Veh_Data WHERE Batch_Number = ?1 AND Date = bins.d AND Time >= bins.lo "
               "AND Time <= bins.hi GROUP BY Veh_Direction, Speed) v GROUP BY bins.n");
}

// Minutes since midnight as "HH:MM", so 425 gives "07:05". The zero padding keeps text order the
// same as clock order, which the SQL comparisons on Time depend on.
QString clockText(int minuteOfDay) {
    return QStringLiteral("%1:%2")
        .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

// One bin's vehicles as they are counted.
struct BinTally {
    std::array<qint64, 3> directions{};  // +, -, anything else
    // Stays empty until a measured speed turns up, then holds kHighestMeasuredSpeed + 1 places, so
    // a speed from 0 up to that bound can be used as the index directly.
    std::vector<qint64> speeds;          // whole speed -> vehicles, once one is seen
};

// Anything but a lone plus or minus sign, an empty text included, falls in the last group. finish
// reads the three places in this order, and the server's statement returns its sums in it too.
int directionIndex(QByteArrayView direction) {
    if (direction.size() == 1 && direction[0] == '+') {
        return 0;
    }
    if (direction.size() == 1 && direction[0] == '-') {
        return 1;
    }
    return 2;
}

// Turns one bin's tally into its figures. The total counts all the bin's vehicles, but the mean
// and the percentile rest on those with a measured speed, so the two may stand on different
// numbers of vehicles. With two vehicles at 30 and one at 40, n is 3, the sum 100 and the mean
// 33.3; a limit of 35 gives one over the limit.
void finish(TidyFlowBin& bin, const BinTally& tally, qint64 postedLimit) {
    bin.approaching = tally.directions[0];
    bin.receding = tally.directions[1];
    bin.unknown = tally.directions[2];
    bin.total = bin.approaching + bin.receding + bin.unknown;
    // Speed and vehicle pairs, filled in rising order of speed because the loop follows the index.
    std::vector<std::pair<qint64, qint64>> counts;
    qint64 n = 0;
    qint64 sum = 0;
    for (std::size_t speed = 0; speed < tally.speeds.size(); ++speed) {
        const qint64 vehicles = tally.speeds[speed];
        if (vehicles == 0) {
            continue;
        }
        counts.emplace_back(qint64(speed), vehicles);
        n += vehicles;
        sum += qint64(speed) * vehicles;
        // A vehicle exactly at the limit is not over it.
        if (qint64(speed) > postedLimit) {
            bin.overLimit += vehicles;
        }
    }
    // Without a measured speed the mean and percentile keep what the bin was built with, and the
    // division by zero is avoided.
    if (n > 0) {
        bin.meanSpeed = double(sum) / double(n);
        bin.p85Speed = measuredPercentile(counts, n, 85);
    }
}

// The index follows the order of groupsOf, 0 to 3; change one and the other must change with it,
// or rows get the wrong direction.
QString directionName(int group) {
    static const char* const kNames[] = {"all", "approaching", "receding", "unknown"};
    return QLatin1String(kNames[group]);
}

// Pointers into the study, so no figures are copied; they hold only as long as the study does.
std::array<const std::optional<SpeedFigures>*, 4> groupsOf(const SpotSpeedStudy& study) {
    return {&study.all, &study.approaching, &study.receding, &study.unknown};
}

// One decimal, for speeds and for percentages alike.
TidyCell speedCell(double value) {
    return roundedTo(value, 1);
}

// A missing figure becomes an empty cell, not 0, so a reader can tell "not measured" from a real
// zero. The widening to double lets whole-number figures share this path.
template <typename T>
TidyCell speedCell(const std::optional<T>& value) {
    return value ? TidyCell(roundedTo(double(*value), 1)) : TidyCell();
}

// As speedCell treats a missing value, but the number stays whole.
TidyCell countCell(const std::optional<qint64>& value) {
    return value ? TidyCell(*value) : TidyCell();
}

// The columns in more go between the first one and the shared figures. The last six names must
// stay in the order in which periodCells gives its cells.
QStringList periodHeader(const QString& first, const QStringList& more = {}) {
    return QStringList{QStringLiteral("batch"), first} + more +
           QStringList{QStringLiteral("vehicles"), QStringLiteral("mean_speed"),
                       QStringLiteral("p85_speed"), QStringLiteral("max_speed"),
                       QStringLiteral("over_limit_percent"), QStringLiteral("unit")};
}

// Six cells to append after the row's own leading ones, matching the tail of periodHeader.
std::vector<TidyCell> periodCells(const PeriodFigures& f, const QString& unit) {
    return {f.volume, speedCell(f.mean), speedCell(f.p85), speedCell(f.maximum),
            speedCell(f.overLimitPercent), unit};
}

TidyCell roundedCell(const std::optional<double>& value, int decimals) {
    return value ? TidyCell(roundedTo(*value, decimals)) : TidyCell();
}

// Qt counts weekdays from 1 for Monday to 7 for Sunday. The C locale keeps the names English
// ("Mon") whatever the machine is set to, so the output does not vary between machines.
QString weekdayName(int weekday) {
    return QLocale::c().dayName(weekday, QLocale::ShortFormat);
}

// A day's approaching and receding shares, or two empty cells.
std::array<TidyCell, 2> splitCells(const std::optional<DirectionalSplit>& split) {
    if (!split) {
        return {};
    }
    return {roundedTo(split->approachingPercent, 1), roundedTo(split->recedingPercent, 1)};
}

}  // namespace

// UTC serves as a plain clock without daylight saving: each time of day exists exactly once, and
// adding offsets never skips or repeats an hour. The second stays below 86400 as walkTidyVehicles
// sets it, so the milliseconds fit an int.
std::optional<QDateTime> TidyVehicle::seen() const {
    if (!date) {
        return std::nullopt;
    }
    return QDateTime(*date, QTime::fromMSecsSinceStartOfDay(secondOfDay * 1000), Qt::UTC);
}

// No value when there is no such survey to show. A survey whose date or time does not parse is
// still returned, just without a start, and its vehicles then go out undated.
std::optional<TidySurvey> readTidySurvey(const Database& db, const QString& batch) {
    const std::optional<ShownSurvey> shown = readShownSurvey(db, batch);
    if (!shown) {
        return std::nullopt;
    }
    TidySurvey survey;
    survey.batch = batch;
    survey.location = shown->header.location;
    survey.unit = shown->header.radarMode;
    survey.postedLimit = postedLimitValue(shown->header.violationAlert);
    const QDate date = dateFromShown(shown->header.date);
    const QTime time = timeFromShown(shown->header.time);
    if (date.isValid() && time.isValid()) {
        // Seconds are dropped: a start shown as 14:05:30 becomes 14:05:00, and the vehicles'
        // offsets are added to that.
        survey.start = QDateTime(date, QTime(time.hour(), time.minute()), Qt::UTC);
    }
    survey.span = flowSpanOf(*shown);
    return survey;
}

// Hands the vehicles over in rowid order and stops with false as soon as the visitor returns
// false; true means that all rows were visited. The same TidyVehicle is refilled for each row and
// its direction may point into the statement's row, so a visitor must copy whatever it wants to
// keep.
bool walkTidyVehicles(const Database& db, const TidySurvey& survey,
                      const TidyVehicleVisitor& visit) {
    Statement q(db, QStringLiteral("SELECT Offset, Veh_Direction, Speed FROM Veh_Data "
                                   "WHERE Batch_Number = ?1 ORDER BY rowid"));
    q.bind(1, survey.batch);
    const bool dated = survey.start.has_value();
    const qint64 startDay = dated ? survey.start->date().toJulianDay() : 0;
    const qint64 startSecond = dated ? survey.start->time().msecsSinceStartOfDay() / 1000 : 0;
    // A date is made once for each day the vehicles reach, not once a row.
    qint64 lastDay = 0;
    QDate lastDate;
    TidyVehicle vehicle;
    // Lives outside the loop body because vehicle.direction may point into it while the visitor
    // runs.
    QByteArray scratch;
    while (q.step()) {
        // A stored value that is not a whole number counts as missing rather than as 0, for the
        // offset and the speed alike.
        vehicle.offset = q.isInteger(0) ? std::optional<qint64>(q.integer(0)) : std::nullopt;
        vehicle.speed = q.isInteger(2) ? std::optional<qint64>(q.integer(2)) : std::nullopt;
        const QByteArrayView direction = q.utf8(1);
        // Plain ASCII is passed on without a copy. Other bytes take the round trip through
        // QString, which replaces malformed sequences, so the visitor gets valid UTF-8 in either
        // case.
        bool ascii = true;
        for (const char c : direction) {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        if (ascii) {
            vehicle.direction = direction;
        } else {
            scratch = QString::fromUtf8(direction).toUtf8();
            vehicle.direction = scratch;
        }
        // The vehicle is reused, so without this an undated row would carry the date of the one
        // before it.
        vehicle.date.reset();
        vehicle.secondOfDay = 0;
        if (dated && vehicle.offset) {
            qint64 at = 0;
            // An offset so large that the sum leaves the 64-bit range cannot be dated. The vehicle
            // is still visited, without a date, so no row is lost.
            if (__builtin_add_overflow(startSecond, *vehicle.offset, &at)) {
                if (!visit(vehicle)) {
                    return false;
                }
                continue;
            }
            // Splits the seconds since the start day's midnight into whole days and a time of day.
            // A start at 23:50 is second 85800; an offset of 900 makes 86700, which is day 1 and
            // second 300, so 00:05 the next day.
            qint64 days = at / kSecondsPerDay;
            qint64 second = at % kSecondsPerDay;
            // C++ division rounds toward zero, so a time before the start day needs moving back. A
            // start at 00:05 with an offset of -600 gives -300, that is day 0 and second -300,
            // which becomes day -1 and second 86100, or 23:55 the day before.
            if (second < 0) {
                second += kSecondsPerDay;
                --days;
            }
            // The validity test makes the first dated row build its date even when its day is 0,
            // the value lastDay starts with.
            if (!lastDate.isValid() || days != lastDay) {
                lastDay = days;
                lastDate = QDate::fromJulianDay(startDay + days);
            }
            // A day beyond what QDate can hold gives an invalid date, and the vehicle stays
            // undated.
            if (lastDate.isValid()) {
                vehicle.date = lastDate;
                vehicle.secondOfDay = int(second);
            }
        }
        if (!visit(vehicle)) {
            return false;
        }
    }
    return true;
}

// One bin for each of the span's bounds, in their order, those without vehicles included. Bins,
// bounds and tallies are tied together by index, so none of them may be sorted or thinned out on
// the way. Both ways of counting end in finish, which keeps their figures alike.
std::vector<TidyFlowBin> tidyFlowBins(const Database& db, const TidySurvey& survey,
                                      int binMinutes) {
    // Without either date there is nothing to lay bins over.
    if (survey.span.startDate.isEmpty() && survey.span.stopDate.isEmpty()) {
        return {};
    }
    const std::vector<FlowBinBounds> bounds = flowBinBounds(survey.span, binMinutes);
    std::vector<TidyFlowBin> bins;
    bins.reserve(bounds.size());
    for (const FlowBinBounds& b : bounds) {
        TidyFlowBin bin;
        // The bounds are minutes of the day: a first of 435 is 07:15.
        bin.start = QDateTime(b.date, QTime(b.first / 60, b.first % 60), Qt::UTC);
        bin.minutes = binMinutes;
        bins.push_back(bin);
    }
    std::vector<BinTally> tallies;
    // The rows of one statement over the bins from the given one on.
    const auto tallyRows = [&](Statement& q, std::size_t from, std::size_t size) {
        // Starts each run from zero. Bin numbers in the rows count from the start of the
        // statement, so they index the tallies as they are and need from added to reach the bins.
        tallies.assign(size, BinTally());
        while (q.step()) {
            const qint64 n = q.integer(0);
            if (n < 0 || n >= qint64(size)) {
                continue;
            }
            BinTally& tally = tallies[std::size_t(n)];
            // Counted before the speed is looked at: a vehicle with a missing or out-of-range
            // speed still belongs to the volume.
            tally.directions[std::size_t(directionIndex(q.utf8(1)))] += 1;
            if (q.isInteger(2)) {
                const qint64 speed = q.integer(2);
                if (speed >= 0 && speed <= kHighestMeasuredSpeed) {
                    if (tally.speeds.empty()) {
                        tally.speeds.assign(std::size_t(kHighestMeasuredSpeed + 1), 0);
                    }
                    tally.speeds[std::size_t(speed)] += 1;
                }
            }
        }
        // Goes over the whole run, not just the bins that had rows, so that empty ones get their
        // zero counts too.
        for (std::size_t i = 0; i < size; ++i) {
            finish(bins[from + i], tallies[i], survey.postedLimit);
        }
    };
    if (db.isServer()) {
        Statement q(db, serverBinVehiclesSql());
        q.bind(1, survey.batch);
        bindServerBins(q, bounds);
        // Bins that bring back no row keep these zeros.
        tallies.assign(bounds.size(), BinTally());
        while (q.step()) {
            const qint64 n = q.integer(0);
            if (n < 0 || n >= qint64(bounds.size())) {
                continue;
            }
            BinTally& tally = tallies[std::size_t(n)];
            for (std::size_t d = 0; d < tally.directions.size(); ++d) {
                // Columns 1 to 3 hold the sums in the order of directionIndex.
                tally.directions[d] = q.integer(int(d) + 1);
            }
            // A text of "30 2 45 1" splits into four parts, read two by two. A bin without
            // measured speeds leaves one empty part, and the loop does not run.
            const QList<QByteArray> pairs = q.utf8(4).toByteArray().split(' ');
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
                const qint64 speed = pairs[i].toLongLong();
                if (speed >= 0 && speed <= kHighestMeasuredSpeed) {
                    if (tally.speeds.empty()) {
                        tally.speeds.assign(std::size_t(kHighestMeasuredSpeed + 1), 0);
                    }
                    // Adds rather than assigns, because the server groups by direction as well as
                    // speed: "30 2 30 1" is one speed seen in two directions, three vehicles in
                    // all.
                    tally.speeds[std::size_t(speed)] += pairs[i + 1].toLongLong();
                }
            }
        }
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            finish(bins[i], tallies[i], survey.postedLimit);
        }
        return bins;
    }
    std::optional<Statement> whole;  // for a full run of bins, kept for the next
    // 300 bins run as 128, 128 and 44. The first two share one prepared statement; the shorter
    // rest needs its own, since the number of bins is written into the SQL.
    for (std::size_t from = 0; from < bounds.size(); from += kBinsPerStatement) {
        const std::size_t size = std::min(kBinsPerStatement, bounds.size() - from);
        std::optional<Statement> last;
        if (size == kBinsPerStatement && !whole) {
            whole.emplace(db, binVehiclesSql(size));
        } else if (size < kBinsPerStatement) {
            last.emplace(db, binVehiclesSql(size));
        }
        Statement& q = size == kBinsPerStatement ? *whole : *last;
        // The kept statement was stepped to its end by the previous run and must be reset before
        // it takes new values.
        q.reset();
        q.bind(1, survey.batch);
        for (std::size_t i = 0; i < size; ++i) {
            const FlowBinBounds& bin = bounds[from + i];
            // Parameter 1 is the batch and each bin takes the next four, in the order n, d, lo,
            // hi: bin 0 has 2 to 5, bin 1 has 6 to 9, and bin 127 ends at 513.
            const int at = 2 + 4 * int(i);
            q.bind(at, qint64(i)).bind(at + 1, storedDate(bin.date));
            // The statement includes both ends, so last is the bin's own final minute and not the
            // next bin's first.
            q.bind(at + 2, clockText(bin.first)).bind(at + 3, clockText(bin.last));
        }
        tallyRows(q, from, size);
    }
    return bins;
}

// The names for tidyVehicleCells, in the same order.
QStringList tidyVehicleHeader() {
    return {QStringLiteral("batch"),     QStringLiteral("date_time"), QStringLiteral("offset_s"),
            QStringLiteral("direction"), QStringLiteral("speed"),     QStringLiteral("unit")};
}

// The direction is copied into a string of its own, so the cells may outlive the visit that
// supplied the vehicle. An undated vehicle has an empty date_time but keeps its offset.
std::vector<TidyCell> tidyVehicleCells(const TidySurvey& survey, const TidyVehicle& vehicle) {
    const std::optional<QDateTime> seen = vehicle.seen();
    return {survey.batch,
            seen ? TidyCell(*seen) : TidyCell(),
            countCell(vehicle.offset),
            QString::fromUtf8(vehicle.direction),
            countCell(vehicle.speed),
            survey.unit};
}

// A row for each bin given, empty ones too, so the times in the table run without gaps wherever
// the bins do.
TidyTable tidyFlowTable(const TidySurvey& survey, const std::vector<TidyFlowBin>& bins) {
    TidyTable table;
    table.header = {QStringLiteral("batch"),       QStringLiteral("bin_start"),
                    QStringLiteral("bin_minutes"), QStringLiteral("approaching"),
                    QStringLiteral("receding"),    QStringLiteral("unknown"),
                    QStringLiteral("total"),       QStringLiteral("mean_speed"),
                    QStringLiteral("p85_speed"),   QStringLiteral("over_limit"),
                    QStringLiteral("unit")};
    table.rows.reserve(bins.size());
    for (const TidyFlowBin& bin : bins) {
        table.rows.push_back({survey.batch, bin.start, qint64(bin.minutes), bin.approaching,
                              bin.receding, bin.unknown, bin.total, speedCell(bin.meanSpeed),
                              speedCell(bin.p85Speed), bin.overLimit, survey.unit});
    }
    return table;
}

// The long form, one figure a row. Values of different kinds share the value column, and each row
// names its own unit.
TidyTable tidyStudyFigures(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = {QStringLiteral("batch"), QStringLiteral("figure"), QStringLiteral("direction"),
                    QStringLiteral("value"), QStringLiteral("unit")};
    const QString speed = study.unit;
    const QString vehicles = QStringLiteral("vehicles");
    const QString percent = QStringLiteral("%");
    const auto groups = groupsOf(study);
    for (int g = 0; g < 4; ++g) {
        // A direction without figures adds no rows here, unlike in tidyStudyDirections. If the
        // group of all vehicles has none, the study-wide rows at the end of the loop are left out
        // with it.
        if (!groups[std::size_t(g)]->has_value()) {
            continue;
        }
        const SpeedFigures& f = **groups[std::size_t(g)];
        const QString direction = directionName(g);
        const auto row = [&](const char* figure, TidyCell value, const QString& unit) {
            table.rows.push_back(
                {study.batchNumber, QLatin1String(figure), direction, std::move(value), unit});
        };
        // Writes both rows even when no sample size could be worked out, with empty values, so
        // that each direction present lists the same figures. Whether it was met goes out as 1 or
        // 0 without a unit.
        const auto sample = [&](const char* needed, const char* met,
                                const std::optional<SampleSize>& s) {
            row(needed, s ? TidyCell(s->needed) : TidyCell(), vehicles);
            row(met, s ? TidyCell(qint64(s->met ? 1 : 0)) : TidyCell(), QString());
        };
        row("Vehicles", f.count, vehicles);
        row("Mean speed", speedCell(f.mean), speed);
        row("Standard deviation",
            f.standardDeviation ? TidyCell(roundedTo(*f.standardDeviation, 2)) : TidyCell(),
            speed);
        row("Minimum speed", speedCell(f.minimum), speed);
        row("Maximum speed", speedCell(f.maximum), speed);
        row("15th percentile", speedCell(f.p15), speed);
        row("50th percentile", speedCell(f.p50), speed);
        row("85th percentile", speedCell(f.p85), speed);
        row("95th percentile", speedCell(f.p95), speed);
        row("98th percentile", speedCell(f.p98), speed);
        row("Pace low", f.pace.low, speed);
        row("Pace high", f.pace.high, speed);
        row("Vehicles in pace", f.pace.count, vehicles);
        row("In pace", speedCell(f.pace.percent), percent);
        row("Below pace", speedCell(f.pace.belowPercent), percent);
        row("Above pace", speedCell(f.pace.abovePercent), percent);
        row("At or under the limit", f.atOrUnderLimit, vehicles);
        row("Vehicles over the limit", f.overLimit[0].count, vehicles);
        // The four entries of overLimit stand for the limit itself and for 5, 10 and 15 above it.
        row("Over the limit", speedCell(f.overLimit[0].percent), percent);
        row("Over the limit + 5", speedCell(f.overLimit[1].percent), percent);
        row("Over the limit + 10", speedCell(f.overLimit[2].percent), percent);
        row("Over the limit + 15", speedCell(f.overLimit[3].percent), percent);
        sample("Sample needed for the mean", "Sample for the mean met (1 yes, 0 no)",
               f.sampleForMean);
        sample("Sample needed for the 85th percentile",
               "Sample for the 85th percentile met (1 yes, 0 no)", f.sampleFor85);
        // The free-flow filter, stated with the vehicles it left out, once
        // for the study.
        if (g == 0 && study.filters.minHeadway.value_or(0) > 0) {
            row("Minimum headway", *study.filters.minHeadway, QStringLiteral("s"));
            row("Left out following closer", study.leftOut.closeFollowing, vehicles);
        }
        // What the speeds and the over-limit figures were corrected for.
        if (g == 0 && study.corrections.angle > 0) {
            row("Sign angle", study.corrections.angle, QStringLiteral("degrees"));
            // Four decimals, because the factor is a multiplier near the size of 1 at small
            // angles, and one decimal would hide the correction.
            row("Speed factor", roundedTo(study.corrections.speedFactor(), 4), QString());
        }
        if (g == 0 && study.corrections.zone) {
            row("School zone limit", study.corrections.zone->limit, speed);
        }
    }
    return table;
}

TidyTable tidyStudyBins(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = {QStringLiteral("batch"),      QStringLiteral("direction"),
                    QStringLiteral("speed_low"),  QStringLiteral("speed_high"),
                    QStringLiteral("vehicles"),   QStringLiteral("percent"),
                    QStringLiteral("cumulative_percent"), QStringLiteral("unit")};
    const auto groups = groupsOf(study);
    for (int g = 0; g < 4; ++g) {
        if (!groups[std::size_t(g)]->has_value()) {
            continue;
        }
        // Directions without figures are passed over. The speed bounds and the count go out as
        // they are; the two percentages are rounded to one decimal.
        for (const SpeedBin& bin : (*groups[std::size_t(g)])->bins) {
            table.rows.push_back({study.batchNumber, directionName(g), bin.low, bin.high,
                                  bin.count, speedCell(bin.percent),
                                  speedCell(bin.cumulativePercent), study.unit});
        }
    }
    return table;
}

TidyTable tidyStudyHours(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = periodHeader(QStringLiteral("hour"));
    // All 24 hours get a row, quiet ones included, so hour h is always row h of the table.
    for (int h = 0; h < 24; ++h) {
        std::vector<TidyCell> row{study.batchNumber, qint64(h)};
        const std::vector<TidyCell> cells = periodCells(study.hours[std::size_t(h)], study.unit);
        row.insert(row.end(), cells.begin(), cells.end());
        table.rows.push_back(std::move(row));
    }
    return table;
}

TidyTable tidyStudyDates(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = periodHeader(QStringLiteral("date"), {QStringLiteral("weekday")});
    // A row for each day the study lists; dates are not filled in between them.
    for (const DayFigures& day : study.days) {
        std::vector<TidyCell> row{
            study.batchNumber, day.date,
            QLocale::c().dayName(day.date.dayOfWeek(), QLocale::ShortFormat)};
        const std::vector<TidyCell> cells = periodCells(day.figures, study.unit);
        row.insert(row.end(), cells.begin(), cells.end());
        table.rows.push_back(std::move(row));
    }
    return table;
}

TidyTable tidyStudyDirections(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = {QStringLiteral("batch"),     QStringLiteral("direction"),
                    QStringLiteral("vehicles"),  QStringLiteral("mean_speed"),
                    QStringLiteral("standard_deviation"), QStringLiteral("min_speed"),
                    QStringLiteral("max_speed"), QStringLiteral("p15_speed"),
                    QStringLiteral("p50_speed"), QStringLiteral("p85_speed"),
                    QStringLiteral("over_limit"), QStringLiteral("over_limit_percent"),
                    QStringLiteral("unit")};
    const auto groups = groupsOf(study);
    for (int g = 0; g < 4; ++g) {
        const std::optional<SpeedFigures>& group = *groups[std::size_t(g)];
        // A direction without vehicles still gets its row, so the table has four whatever the
        // study holds. Counts are a true 0, while the seven speed figures and the percentage stay
        // empty, as there is nothing to average. The empty cells hold the later columns in place.
        if (!group) {
            table.rows.push_back({study.batchNumber, directionName(g), qint64(0), {}, {}, {}, {},
                                  {}, {}, {}, qint64(0), {}, study.unit});
            continue;
        }
        const SpeedFigures& f = *group;
        table.rows.push_back(
            {study.batchNumber, directionName(g), f.count, speedCell(f.mean),
             f.standardDeviation ? TidyCell(roundedTo(*f.standardDeviation, 2)) : TidyCell(),
             speedCell(f.minimum), speedCell(f.maximum), speedCell(f.p15), speedCell(f.p50), speedCell(f.p85),
             f.overLimit[0].count, speedCell(f.overLimit[0].percent), study.unit});
    }
    return table;
}

// Single days and averages share the table, told apart by the period column; adding up the volume
// column without filtering on it would count traffic twice.
TidyTable tidyStudyVolume(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = {QStringLiteral("batch"),   QStringLiteral("period"),
                    QStringLiteral("date"),    QStringLiteral("weekday"),
                    QStringLiteral("days"),    QStringLiteral("volume"),
                    QStringLiteral("approaching_percent"), QStringLiteral("receding_percent")};
    const TrafficVolume& v = study.volume;
    for (const DayVolume& day : v.days) {
        const auto split = splitCells(day.split);
        table.rows.push_back({study.batchNumber, QStringLiteral("day"), day.date,
                              weekdayName(day.date.dayOfWeek()), qint64(1),
                              roundedTo(day.volume, 1), split[0], split[1]});
    }
    // An average that could not be formed gives no row at all. The others leave date and weekday
    // empty and say in days how many days they rest on, so five weekdays and two weekend days make
    // a daily average over 7.
    const auto average = [&](const char* period, const std::optional<double>& value,
                             qint64 days, const std::optional<DirectionalSplit>& split) {
        if (!value) {
            return;
        }
        const auto shares = splitCells(split);
        table.rows.push_back({study.batchNumber, QLatin1String(period), {}, {}, days,
                              roundedTo(*value, 1), shares[0], shares[1]});
    };
    average("average daily", v.averageDaily, v.weekdays + v.weekendDays, std::nullopt);
    // The weekday average is the one that can carry a directional split, taken from the averaged
    // day's volume when there is one.
    average("average weekday", v.averageWeekday, v.weekdays,
            v.averageWeekdayVolume ? v.averageWeekdayVolume->split : std::nullopt);
    average("average weekend day", v.averageWeekendDay, v.weekendDays, std::nullopt);
    return table;
}

TidyTable tidyStudyPeaks(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = {QStringLiteral("batch"),
                    QStringLiteral("period"),
                    QStringLiteral("date"),
                    QStringLiteral("weekday"),
                    QStringLiteral("peak"),
                    QStringLiteral("start"),
                    QStringLiteral("volume"),
                    QStringLiteral("busiest_quarter"),
                    QStringLiteral("peak_hour_factor"),
                    QStringLiteral("k_factor"),
                    QStringLiteral("approaching_percent"),
                    QStringLiteral("receding_percent")};
    const auto peaksOf = [&](const QString& period, const DayVolume& day) {
        // A day without a valid date, as an averaged day may be, gets empty date and weekday
        // cells.
        const TidyCell date = day.date.isValid() ? TidyCell(day.date) : TidyCell();
        const TidyCell weekday =
            day.date.isValid() ? TidyCell(weekdayName(day.date.dayOfWeek())) : TidyCell();
        // Up to two rows a day. Each pair holds a pointer to an optional peak, so the first star
        // reaches the optional and the second the peak itself; a half day without a peak is
        // skipped.
        for (const auto& [name, peak] : {std::pair{"AM", &day.morningPeak},
                                         std::pair{"PM", &day.afternoonPeak}}) {
            if (!*peak) {
                continue;
            }
            const PeakHour& p = **peak;
            table.rows.push_back({study.batchNumber, period, date, weekday, QLatin1String(name),
                                  p.start, roundedTo(p.volume, 1), roundedTo(p.busiestQuarter, 1),
                                  roundedTo(p.peakHourFactor, 3), roundedTo(p.kFactor, 3),
                                  roundedTo(p.split.approachingPercent, 1),
                                  roundedTo(p.split.recedingPercent, 1)});
        }
    };
    for (const DayVolume& day : study.volume.days) {
        peaksOf(QStringLiteral("day"), day);
    }
    if (study.volume.averageWeekdayVolume) {
        peaksOf(QStringLiteral("average weekday"), *study.volume.averageWeekdayVolume);
    }
    return table;
}

TidyTable tidyStudyWeekHours(const SpotSpeedStudy& study) {
    TidyTable table;
    table.header = {QStringLiteral("batch"),
                    QStringLiteral("weekday"),
                    QStringLiteral("hour"),
                    QStringLiteral("occurrences"),
                    QStringLiteral("vehicles"),
                    QStringLiteral("vehicles_per_week"),
                    QStringLiteral("mean_speed"),
                    QStringLiteral("p85_speed"),
                    QStringLiteral("over_limit_percent"),
                    QStringLiteral("over_limit_plus10"),
                    QStringLiteral("over_limit_plus10_per_week"),
                    QStringLiteral("enforcement_rank"),
                    QStringLiteral("unit")};
    // Holds positions in cells, best rank first, so both lists must keep the same numbering.
    const std::vector<int>& ranked = study.weekHours.enforcementHours;
    for (std::size_t i = 0; i < study.weekHours.cells.size(); ++i) {
        const WeekHour& cell = study.weekHours.cells[i];
        // The place in the list gives the rank, counted from 1: with a list of 40, 8, cell 8 is
        // ranked 2. A cell that is not listed has an empty rank.
        const auto at = std::find(ranked.begin(), ranked.end(), int(i));
        table.rows.push_back(
            {study.batchNumber, weekdayName(cell.weekday), qint64(cell.hour), cell.occurrences,
             cell.vehicles, roundedCell(cell.vehiclesPerWeek, 2), speedCell(cell.mean),
             speedCell(cell.p85), speedCell(cell.overLimitPercent), cell.overLimitPlus10,
             roundedCell(cell.overLimitPlus10PerWeek, 2),
             at == ranked.end() ? TidyCell() : TidyCell(qint64(at - ranked.begin()) + 1),
             study.unit});
    }
    return table;
}

}  // namespace vimbel
