/*
 * Works out the speed statistics of one survey from its Veh_Data rows and stores them as one
 * Summary row of display texts. computeSummary runs a series of one-value queries and formats each
 * result as it goes; writeSummary then binds the finished texts by position. Some later figures
 * are derived from texts already rounded, so the order of the steps in computeSummary matters. A
 * survey without speeds, an unknown radar mode or an unreadable start date or time ends in a
 * StoreError before a row is written.
 */
#include "summary.h"

#include "stored_forms.h"
#include "text_forms.h"

#include <array>
#include <cmath>
#include <utility>

namespace vimbel {

namespace {

// One aggregate over the survey's vehicles: the batch number is ?1, the
// further values ?2, ?3 in order. Null when the aggregate has no rows.
QVariant aggregate(Database& db, const QString& sql, const QString& batch,
                   std::initializer_list<QVariant> values = {}) {
    Statement q(db, sql);
    q.bind(1, batch);
    int position = 2;
    for (const QVariant& value : values) {
        q.bind(position++, value);
    }
    // An aggregate without GROUP BY yields one row even when nothing matches, so the null for an
    // empty set normally arrives as the value of column 0 and not through this branch.
    if (!q.step()) {
        return QVariant();
    }
    return q.value(0);
}

// A null aggregate becomes 0 here, because a null QVariant converts to 0. Where null must be told
// from zero, as for the lowest and highest speed, aggregate is called directly.
qint64 count(Database& db, const QString& sql, const QString& batch,
             std::initializer_list<QVariant> values = {}) {
    return aggregate(db, sql, batch, values).toLongLong();
}

// Hour and minute of an "hh:mm" text; throws when either is no number.
std::pair<int, int> hourAndMinute(const QString& startTime) {
    bool okHour = false;
    bool okMinute = false;
    // The places are fixed: characters 0 and 1 are the hour, 3 and 4 the minute. " 9:05" therefore
    // reads as 9 and 5, while "9:05" yields "9:" for the hour and throws.
    const int hour = startTime.mid(0, 2).trimmed().toInt(&okHour);
    const int minute = startTime.mid(3, 2).trimmed().toInt(&okMinute);
    if (!okHour || !okMinute) {
        throw StoreError(QStringLiteral("The survey start time %1 is not a time").arg(startTime));
    }
    return {hour, minute};
}

// The step is half the width of the pace and the full width of one band over the limit. The match
// is exact, so "mph" in small letters throws.
int modeStep(const QString& radarMode) {
    if (radarMode == QLatin1String("MPH")) {
        return 5;
    }
    if (radarMode == QLatin1String("KPH")) {
        return 10;
    }
    throw StoreError(QStringLiteral("The radar mode %1 is neither MPH nor KPH").arg(radarMode));
}

}  // namespace

int postedLimitValue(const QString& postedLimit) {
    return int(std::nearbyint(leadingNumber(postedLimit)));
}

// Only reads the database; the row is built in memory. The queries run one after another without a
// transaction of their own, so the figures agree with each other only while the survey's rows stay
// unchanged.
SummaryRow computeSummary(Database& db, const SummaryInputs& in) {
    const QString& b = in.batchNumber;
    const qint64 limit = postedLimitValue(in.postedLimit);
    SummaryRow row;
    row.batchNumber = b;
    row.postedLimit = in.postedLimit;

    const QString from = QStringLiteral(" FROM Veh_Data WHERE Batch_Number = ?1");
    // A vehicle at exactly the limit counts as under: with a limit of 35, speed 35 lands here and
    // 36 in numberOver. A NULL Speed satisfies neither comparison and is in neither count.
    row.numberUnder = countText(count(
        db, QStringLiteral("SELECT count(*) AS TUnder") + from + " AND Speed <= ?2", b, {limit}));
    row.numberOver = countText(count(
        db, QStringLiteral("SELECT count(*) AS Tover") + from + " AND Speed > ?2", b, {limit}));
    const double averageOver =
        aggregate(db, QStringLiteral("SELECT avg(Speed) AS AVover") + from + " AND Speed > ?2", b,
                  {limit})
            .toDouble();
    // With no vehicle over the limit avg gives NULL, which converts to 0.0, so the field is left
    // blank.
    row.avergeOver = averageOver == 0.0 ? QString() : oneDecimal(averageOver);

    const QVariant lowest =
        aggregate(db, QStringLiteral("SELECT min(Speed) AS Minspeed") + from, b);
    const QVariant highest =
        aggregate(db, QStringLiteral("SELECT max(Speed) AS Maxspeed") + from, b);
    const QVariant average =
        aggregate(db, QStringLiteral("SELECT avg(Speed) AS AVspeed") + from, b);
    // All three are NULL when the survey has no rows or no row with a speed. Stopping here also
    // keeps the vehicle count that divides the pace share below from being zero.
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
    // An MPH average of 33.27 gives bounds of 28.27 and 38.27, stored as 28.3 and 38.3; a vehicle
    // at 28 is then outside the pace and one at 38 inside.
    row.paceLow = oneDecimal(a - w);
    row.paceHigh = oneDecimal((a - w) + 2 * w);
    const qint64 paceTotal = count(
        db, QStringLiteral("SELECT count(*) AS TVpace") + from + " AND Speed >= ?2 AND Speed <= ?3",
        b, {leadingNumber(row.paceLow), leadingNumber(row.paceHigh)});
    row.paceTotal = countText(paceTotal);
    // count(Speed) skips rows whose Speed is NULL, as avg does, so the total covers the same
    // vehicles as the average.
    const qint64 vehicles = count(db, QStringLiteral("SELECT count(Speed) AS TVeh") + from, b);
    row.totalVehicles = countText(vehicles);
    // A share of nothing reads "0 %", not a bare " %".
    const QString share = wholeNumber(100.0 * double(paceTotal) / double(vehicles));
    row.pacePercent = (share.isEmpty() ? QStringLiteral("0") : share) + QStringLiteral(" %");
    // The sign's 85th-percentile speed: the stored average text times 1.175.
    row.percentile85 = wholeNumber(leadingNumber(row.averageSpeed) * 1.175);

    // Each direction is matched by its exact sign. A row with another value or NULL is in none of
    // the three totals, so they need not add up to totalVehicles.
    const QString byDirection = QStringLiteral(" AND Veh_Direction = ?2");
    row.totalApproach =
        countText(count(db, QStringLiteral("SELECT count(*) AS Tapp") + from + byDirection, b,
                        {QStringLiteral("+")}));
    row.totalReceeding =
        countText(count(db, QStringLiteral("SELECT count(*) AS Trecd") + from + byDirection, b,
                        {QStringLiteral("-")}));
    row.totalUnknown =
        countText(count(db, QStringLiteral("SELECT count(*) AS Tquest") + from + byDirection, b,
                        {QStringLiteral("?")}));

    // Duration, and the stop as the start plus the last vehicle's offset, to
    // the minute.
    const qint64 t = count(db, QStringLiteral("SELECT max(Offset) AS Ttime") + from, b);
    // Offset is taken as seconds. 93784 seconds are 26 full hours, so 1 day and 2 hours, with 3
    // minutes; the 4 seconds left are dropped.
    qint64 days = (t / 3600) / 24;
    const qint64 hours = (t / 3600) % 24;
    const qint64 minutes = (t / 60) % 60;
    row.totalTime = countText(days) + QStringLiteral(" Days, ") + countText(hours) +
                    QStringLiteral(" Hrs, ") + twoDigits(minutes) + QStringLiteral(" Min");
    const auto [startHour, startMinute] = hourAndMinute(in.startTime);
    const QDate startDate = dateFromShown(in.startDate);
    if (!startDate.isValid()) {
        throw StoreError(
            QStringLiteral("The survey start date %1 is not a date").arg(in.startDate));
    }
    // One carry is enough for a start within the clock's range, as the minutes add up to 118 at
    // most and the hours to 47. A start of 23:50 plus 1 hour 20 minutes gives 24 and 70, then 25
    // and 10, then 01:10 on the next day.
    qint64 stopHour = startHour + hours;
    qint64 stopMinute = startMinute + minutes;
    if (stopMinute > 59) {
        stopMinute -= 60;
        ++stopHour;
    }
    if (stopHour >= 24) {
        stopHour -= 24;
        // totalTime is already built from days, so this carry moves only the stop date and leaves
        // the duration alone.
        ++days;
    }
    row.startTime = clockTime(startHour, startMinute);
    row.stopTime = clockTime(int(stopHour), int(stopMinute));
    row.startDate = shortDate(startDate);
    row.stopDate = shortDate(startDate.addDays(days));

    // Six bands over the limit, W wide; the last is open above.
    std::array<QString*, 6> bands = {&row.over5,  &row.over10, &row.over15,
                                     &row.over20, &row.over25, &row.over26};
    const QString band = QStringLiteral("SELECT count(*) AS Over") + from;
    // With a limit of 35 and a step of 5 the bands are over 35 to 40, over 40 to 45 and so on to
    // 60, then all above 60. Each upper bound is the next band's excluded lower bound, so a speed
    // falls into one band only and the six add up to numberOver.
    for (int i = 0; i < 5; ++i) {
        *bands[i] = countText(count(db, band + " AND Speed > ?2 AND Speed <= ?3", b,
                                    {limit + i * w, limit + (i + 1) * w}));
    }
    *bands[5] = countText(count(db, band + " AND Speed > ?2", b, {limit + 5 * w}));
    return row;
}

// A plain INSERT: an earlier Summary row for the same batch is not removed first.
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
    // The order must match the column list above. All values are texts, so two swapped entries
    // would be stored in the wrong columns without an error; a new field needs its column,
    // placeholder and array size changed together.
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
