#include "stats/summary.h"

#include "stats/text_forms.h"
#include "store/stored_forms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace vimbel {

namespace {

int modeStep(const QString& radarMode) {
    if (radarMode == QLatin1String("MPH")) {
        return 5;
    }
    if (radarMode == QLatin1String("KPH")) {
        return 10;
    }
    throw StoreError(QStringLiteral("The radar mode %1 is neither MPH nor KPH").arg(radarMode));
}

// The speed questions the statistics ask of one survey. A survey whose
// speeds are all modest whole numbers (or missing) is read once, as a count
// per speed off the (Batch_Number, Speed) index, and every question is
// answered from that tally; any other survey is asked query by query, so
// SQL's own rules for odd values decide.
class SpeedTally {
  public:
    SpeedTally(Database& db, const QString& batch) : db_(db), batch_(batch) { readCounts(); }
    // The counts per speed (ascending) known already, as the import saw them.
    SpeedTally(Database& db, const QString& batch, std::vector<std::pair<qint64, qint64>> counts)
        : db_(db), batch_(batch) {
        take(std::move(counts));
    }

    // Vehicles with a speed above low (when given) and at most high (when given).
    qint64 countAbove(qint64 low) { return countIn(low, std::nullopt); }
    qint64 countAtMost(qint64 high) { return countIn(std::nullopt, high); }
    qint64 countIn(std::optional<qint64> low, std::optional<qint64> high) {
        if (!tallied_) {
            QString sql = QStringLiteral("SELECT count(*)") + from();
            std::vector<QVariant> values;
            if (low) {
                sql += QStringLiteral(" AND Speed > ?%1").arg(values.size() + 2);
                values.push_back(*low);
            }
            if (high) {
                sql += QStringLiteral(" AND Speed <= ?%1").arg(values.size() + 2);
                values.push_back(*high);
            }
            return query(sql, values).toLongLong();
        }
        qint64 n = 0;
        for (const auto& [speed, vehicles] : counts_) {
            if ((!low || speed > *low) && (!high || speed <= *high)) {
                n += vehicles;
            }
        }
        return n;
    }
    // Both bounds included; they are the pace's rounded texts, so not whole.
    qint64 countBetween(double low, double high) {
        if (!tallied_) {
            return query(QStringLiteral("SELECT count(*)") + from() +
                             " AND Speed >= ?2 AND Speed <= ?3",
                         {low, high})
                .toLongLong();
        }
        qint64 n = 0;
        for (const auto& [speed, vehicles] : counts_) {
            if (double(speed) >= low && double(speed) <= high) {
                n += vehicles;
            }
        }
        return n;
    }
    // Null when no vehicle is above the limit.
    QVariant averageAbove(qint64 limit) {
        if (!tallied_) {
            return query(QStringLiteral("SELECT avg(Speed)") + from() + " AND Speed > ?2", {limit});
        }
        return averageOf([limit](qint64 speed) { return speed > limit; });
    }
    QVariant average() {
        if (!tallied_) {
            return query(QStringLiteral("SELECT avg(Speed)") + from(), {});
        }
        return averageOf([](qint64) { return true; });
    }
    QVariant lowest() {
        if (!tallied_) {
            return query(QStringLiteral("SELECT min(Speed)") + from(), {});
        }
        return counts_.empty() ? QVariant() : QVariant(counts_.front().first);
    }
    QVariant highest() {
        if (!tallied_) {
            return query(QStringLiteral("SELECT max(Speed)") + from(), {});
        }
        return counts_.empty() ? QVariant() : QVariant(counts_.back().first);
    }
    // Vehicles with a speed at all.
    qint64 measured() {
        if (!tallied_) {
            return query(QStringLiteral("SELECT count(Speed)") + from(), {}).toLongLong();
        }
        return countIn(std::nullopt, std::nullopt);
    }

  private:
    // Speeds this far from zero, this many times over, add up exactly in a
    // double, as SQL's average adds them.
    static constexpr qint64 kTalliedSpeed = 1000000;
    static constexpr qint64 kTalliedVehicles = qint64(1) << 31;

    static QString from() { return QStringLiteral(" FROM Veh_Data WHERE Batch_Number = ?1"); }

    QVariant query(const QString& sql, const std::vector<QVariant>& values) {
        Statement q(db_, sql);
        q.bind(1, batch_);
        for (std::size_t i = 0; i < values.size(); ++i) {
            q.bind(int(i) + 2, values[i]);
        }
        return q.step() ? q.value(0) : QVariant();
    }

    void readCounts() {
        Statement q(db_, QStringLiteral("SELECT Speed, count(*)") + from() +
                             " GROUP BY Speed ORDER BY Speed");
        q.bind(1, batch_);
        std::vector<std::pair<qint64, qint64>> counts;
        while (q.step()) {
            if (q.isNull(0)) {
                continue;  // no speed: in no count and no average
            }
            const QVariant speed = q.value(0);
            if (speed.typeId() != QMetaType::LongLong) {
                return;
            }
            counts.emplace_back(speed.toLongLong(), q.integer(1));
        }
        take(std::move(counts));
    }

    // Keeps the counts when every answer can come from them.
    void take(std::vector<std::pair<qint64, qint64>> counts) {
        qint64 total = 0;
        for (const auto& [speed, vehicles] : counts) {
            if (std::abs(speed) > kTalliedSpeed) {
                return;
            }
            total += vehicles;
        }
        tallied_ = total < kTalliedVehicles;
        if (tallied_) {
            counts_ = std::move(counts);
        }
    }

    template <typename Keep>
    QVariant averageOf(Keep keep) const {
        qint64 sum = 0;
        qint64 n = 0;
        for (const auto& [speed, vehicles] : counts_) {
            if (keep(speed)) {
                sum += speed * vehicles;
                n += vehicles;
            }
        }
        return n == 0 ? QVariant() : QVariant(double(sum) / double(n));
    }

    Database& db_;
    QString batch_;
    bool tallied_ = false;
    std::vector<std::pair<qint64, qint64>> counts_;  // ascending speed, vehicles
};

// Directions and the last offset, in one pass over the survey's rows.
struct Directions {
    qint64 approach = 0;
    qint64 receding = 0;
    qint64 unknown = 0;
    qint64 lastOffset = 0;
};

Directions directionsOf(Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT count(CASE WHEN Veh_Direction = ?2 THEN 1 END) AS Tapp, "
                                   "count(CASE WHEN Veh_Direction = ?3 THEN 1 END) AS Trecd, "
                                   "count(CASE WHEN Veh_Direction = ?4 THEN 1 END) AS Tquest, "
                                   "max(Offset) AS Ttime FROM Veh_Data WHERE Batch_Number = ?1"));
    q.bind(1, batch).bind(2, QStringLiteral("+")).bind(3, QStringLiteral("-"));
    q.bind(4, QStringLiteral("?"));
    if (!q.step()) {
        return {};
    }
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
            q.value(3).toLongLong()};
}

}  // namespace

qint64 postedLimitValue(const QString& postedLimit) {
    // Far above any speed, and far enough below the top of the range that
    // the bands above the limit cannot wrap.
    constexpr double kLargest = double(qint64(1) << 62);
    const double limit = std::nearbyint(leadingNumber(postedLimit));
    if (std::isnan(limit)) {
        return 0;
    }
    return qint64(std::clamp(limit, -kLargest, kLargest));
}

namespace {

// The statistics from the speeds and the directions; seen, when given, is
// the whole survey as the import saw it, else the stored rows are read.
SummaryRow summaryOf(Database& db, const SummaryInputs& in, const VehicleTally* seen,
                     const Progress& progress) {
    // Two stages: the tally of speeds, then the directions; each is a pass
    // over the stored vehicles unless the import's tally answers it.
    constexpr qint64 kPasses = 2;
    progress.report(0, kPasses);
    const QString& b = in.batchNumber;
    const qint64 limit = postedLimitValue(in.postedLimit);
    SummaryRow row;
    row.batchNumber = b;
    row.postedLimit = in.postedLimit;

    SpeedTally speeds = seen ? SpeedTally(db, b, seen->speeds()) : SpeedTally(db, b);
    progress.report(1, kPasses);
    row.numberUnder = countText(speeds.countAtMost(limit));
    row.numberOver = countText(speeds.countAbove(limit));
    const double averageOver = speeds.averageAbove(limit).toDouble();
    row.avergeOver = averageOver == 0.0 ? QString() : oneDecimal(averageOver);

    const QVariant lowest = speeds.lowest();
    const QVariant highest = speeds.highest();
    const QVariant average = speeds.average();
    if (lowest.isNull() || highest.isNull() || average.isNull()) {
        throw StoreError(QStringLiteral("The survey %1 has no vehicles to summarise").arg(b));
    }
    row.minSpeed = countText(lowest.toLongLong());
    row.maxSpeed = countText(highest.toLongLong());
    const double a = average.toDouble();
    row.averageSpeed = a == 0.0 ? QString() : oneDecimal(a);

    // The pace: 2W speed units centred on the unrounded average; the count
    // uses the bounds as rounded and stored, both included.
    const int w = modeStep(in.radarMode);
    row.paceLow = oneDecimal(a - w);
    row.paceHigh = oneDecimal((a - w) + 2 * w);
    const qint64 paceTotal =
        speeds.countBetween(leadingNumber(row.paceLow), leadingNumber(row.paceHigh));
    row.paceTotal = countText(paceTotal);
    const qint64 vehicles = speeds.measured();
    row.totalVehicles = countText(vehicles);
    // A share of nothing reads "0 %", not a bare " %".
    const QString share = wholeNumber(100.0 * double(paceTotal) / double(vehicles));
    row.pacePercent = (share.isEmpty() ? QStringLiteral("0") : share) + QStringLiteral(" %");
    // The sign's 85th-percentile speed: the stored average text times 1.175.
    row.percentile85 = wholeNumber(leadingNumber(row.averageSpeed) * 1.175);

    const Directions directions = seen ? Directions{seen->approaching(), seen->receding(),
                                                    seen->unknown(), seen->lastOffset()}
                                       : directionsOf(db, b);
    progress.report(2, kPasses);
    row.totalApproach = countText(directions.approach);
    row.totalReceeding = countText(directions.receding);
    row.totalUnknown = countText(directions.unknown);

    // Duration, and the stop as the start plus the last vehicle's offset, to
    // the minute.
    const qint64 t = directions.lastOffset;
    const qint64 days = (t / 3600) / 24;
    const qint64 hours = (t / 3600) % 24;
    const qint64 minutes = (t / 60) % 60;
    row.totalTime = countText(days) + QStringLiteral(" Days, ") + countText(hours) +
                    QStringLiteral(" Hrs, ") + twoDigits(minutes) + QStringLiteral(" Min");
    const QTime start = timeFromShown(in.startTime);
    if (!start.isValid()) {
        throw DateTimeError(
            QStringLiteral("The survey start time %1 is not a time").arg(in.startTime));
    }
    const QDate startDate = dateFromShown(in.startDate);
    if (!startDate.isValid()) {
        throw DateTimeError(
            QStringLiteral("The survey start date %1 is not a date").arg(in.startDate));
    }
    const ClockAfterStart stop = startPlusOffset(start, t);
    row.startTime = clockTime(start);
    row.stopTime = clockTime(stop.hour, stop.minute);
    row.startDate = shortDate(startDate);
    row.stopDate = shortDate(startDate.addDays(stop.days));

    // Six bands over the limit, W wide; the last is open above.
    std::array<QString*, 6> bands = {&row.over5,  &row.over10, &row.over15,
                                     &row.over20, &row.over25, &row.over26};
    for (int i = 0; i < 5; ++i) {
        *bands[i] = countText(speeds.countIn(limit + i * w, limit + (i + 1) * w));
    }
    *bands[5] = countText(speeds.countAbove(limit + 5 * w));
    return row;
}

}  // namespace

SummaryRow computeSummary(Database& db, const SummaryInputs& in, const Progress& progress) {
    return summaryOf(db, in, nullptr, progress);
}

SummaryRow computeSummary(Database& db, const SummaryInputs& in, const VehicleTally& seen,
                          const Progress& progress) {
    return summaryOf(db, in, seen.wholeSurvey ? &seen : nullptr, progress);
}

void writeSummary(Database& db, const SummaryRow& r) {
    Statement q(db, QStringLiteral(
                        "INSERT INTO Summary (Batch_Number, Posted_Limit, Number_Under, "
                        "Number_Over, Averge_Over, Min_Speed, Max_Speed, Average_Speed, Pace_Low, "
                        "Pace_High, Pace_Total, Pace_Percent, \"85th_Percentile\", Total_Vehicles, "
                        "Total_Approach, Total_Receeding, Total_Unknown, Total_Time, Start_Time, "
                        "Stop_Time, Start_Date, Stop_Date, Over_5, Over_10, Over_15, Over_20, "
                        "Over_25, Over_26) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                        "?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, "
                        "?26, ?27, ?28)"));
    const std::array<const QString*, 28> values = {
        &r.batchNumber,    &r.postedLimit,  &r.numberUnder,  &r.numberOver,    &r.avergeOver,
        &r.minSpeed,       &r.maxSpeed,     &r.averageSpeed, &r.paceLow,       &r.paceHigh,
        &r.paceTotal,      &r.pacePercent,  &r.percentile85, &r.totalVehicles, &r.totalApproach,
        &r.totalReceeding, &r.totalUnknown, &r.totalTime,    &r.startTime,     &r.stopTime,
        &r.startDate,      &r.stopDate,     &r.over5,        &r.over10,        &r.over15,
        &r.over20,         &r.over25,       &r.over26};
    for (int i = 0; i < int(values.size()); ++i) {
        q.bind(i + 1, *values[i]);
    }
    q.run();
}

}  // namespace vimbel
