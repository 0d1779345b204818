// The survey as tidy tables, for spreadsheets, data frames and maps: one row
// an observation, every value typed (a number, a date, a date and time, a
// text, or nothing), no layout and no formatting. The vehicles are walked a
// row at a time, in constant memory; the flow bins and the spot speed
// study's tables are small and held whole. Read through the store, so the
// same on the survey file and on the server.
#pragma once

#include "stats/breakdown.h"
#include "stats/spot_speed.h"
#include "store/database.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace vimbel {

// What every table of one survey carries beside its rows.
struct TidySurvey {
    QString batch;
    QString location;  // the Header's Survey Location
    QString unit;      // the radar mode, "MPH" or "KPH" (as stored)
    qint64 postedLimit = 0;
    // The survey's start, the Header's date and time, to the minute; none
    // when they cannot be read.
    std::optional<QDateTime> start;
    // The span of the flow tables, from the Summary (empty without vehicles).
    FlowSpan span;
};

// The survey under the batch number, or nothing when none is stored.
// Throws StoreError when a query fails.
std::optional<TidySurvey> readTidySurvey(const Database& db, const QString& batch);

// One stored vehicle. The texts and views are valid during the visit only.
struct TidyVehicle {
    std::optional<qint64> offset;  // seconds after the survey's start
    QByteArrayView direction;      // "+", "-" or "?", UTF-8 as stored
    std::optional<qint64> speed;   // in the survey's unit; none when not a whole number
    // When it was seen: the survey's start plus the offset, to the second;
    // the date none when the start or the offset cannot be read.
    std::optional<QDate> date;
    int secondOfDay = 0;  // 0 to 86399

    // The same as one value (no time zone: the sign's wall clock).
    std::optional<QDateTime> seen() const;
};

// Visits the survey's vehicles in stored order, one row in memory at a
// time; the visitor returns false to stop. Returns false when it was
// stopped. Throws StoreError when the rows cannot be read.
using TidyVehicleVisitor = std::function<bool(const TidyVehicle& vehicle)>;
bool walkTidyVehicles(const Database& db, const TidySurvey& survey,
                      const TidyVehicleVisitor& visit);

// One bin of the traffic-flow table: its vehicles are those the printed grid
// counts in it (the same dates and times), split by direction ("+"
// approaching, "-" receding, anything else unknown, the three adding up to
// the total). The speeds count the vehicles with a whole speed a sign
// measures (0 to 999): their mean and 85th percentile (measured, as the spot
// speed study measures it), none without such a vehicle, and how many were
// over the posted limit.
struct TidyFlowBin {
    QDateTime start;  // the bin's first minute (no time zone)
    int minutes = 15;
    qint64 approaching = 0;
    qint64 receding = 0;
    qint64 unknown = 0;
    qint64 total = 0;
    std::optional<double> meanSpeed;
    std::optional<double> p85Speed;
    qint64 overLimit = 0;
};

// The bins of 15 or 60 minutes from the start's bin to the stop's, as the
// grid lays them out, without its subtotals. Throws StoreError when a query
// fails, DateTimeError when the survey's span cannot be read (a survey
// without vehicles has none: it gives no bins).
std::vector<TidyFlowBin> tidyFlowBins(const Database& db, const TidySurvey& survey,
                                      int binMinutes);

// One cell of a table held whole.
// A time of day stands alone where there is no date (the average
// weekday's peak hours).
using TidyCell = std::variant<std::monostate, qint64, double, QString, QDate, QDateTime, QTime>;
struct TidyTable {
    QStringList header;  // lower-case names, units in a column or in the name
    std::vector<std::vector<TidyCell>> rows;
};

// The column names of the vehicles' walk, in the order a table writes them:
// batch, date_time, offset_s, direction, speed, unit.
QStringList tidyVehicleHeader();
// The cells of one vehicle in those columns.
std::vector<TidyCell> tidyVehicleCells(const TidySurvey& survey, const TidyVehicle& vehicle);

// The flow bins as a table: batch, bin_start, bin_minutes, approaching,
// receding, unknown, total, mean_speed, p85_speed, over_limit, unit.
TidyTable tidyFlowTable(const TidySurvey& survey, const std::vector<TidyFlowBin>& bins);

// The spot speed study's tables. Speeds rounded to 0.1, the standard
// deviation to 0.01, percentages (0 to 100) to 0.1, as the study shows them.
// figures: batch, figure, direction, value, unit (long form; a group
// without vehicles has no rows, a figure it lacks an empty value). With a
// minimum headway, the "all" rows end with it and the vehicles it left out.
TidyTable tidyStudyFigures(const SpotSpeedStudy& study);
// bins: batch, direction, speed_low, speed_high, vehicles, percent,
// cumulative_percent, unit (every group with vehicles).
TidyTable tidyStudyBins(const SpotSpeedStudy& study);
// hours: batch, hour, vehicles, mean_speed, p85_speed, max_speed,
// over_limit_percent, unit (hours 0 to 23, all days together).
TidyTable tidyStudyHours(const SpotSpeedStudy& study);
// dates: batch, date, weekday, vehicles, mean_speed, p85_speed, max_speed,
// over_limit_percent, unit.
TidyTable tidyStudyDates(const SpotSpeedStudy& study);
// directions: batch, direction, vehicles, mean_speed, standard_deviation,
// min_speed, max_speed, p15_speed, p50_speed, p85_speed, over_limit,
// over_limit_percent, unit (all, approaching, receding, unknown).
TidyTable tidyStudyDirections(const SpotSpeedStudy& study);
// volume: batch, period, date, weekday, days, volume, approaching_percent,
// receding_percent. One row for each whole day (period "day", its date and
// weekday, days 1), then the averages over whole days ("average daily",
// "average weekday", "average weekend day", no date, days the whole days
// averaged over), each there when the survey covers such a day; the
// average weekday's directional split is the average of its days'.
TidyTable tidyStudyVolume(const SpotSpeedStudy& study);
// peaks: batch, period, date, weekday, peak, start, volume, busiest_quarter,
// peak_hour_factor, k_factor, approaching_percent, receding_percent. One
// row for each whole day's AM and PM peak hour (period "day"), then the
// average weekday's ("average weekday", no date); start is the clock time
// the 60 minutes begin (HH:MM).
TidyTable tidyStudyPeaks(const SpotSpeedStudy& study);
// weekhours: batch, weekday, hour, occurrences, vehicles, vehicles_per_week,
// mean_speed, p85_speed, over_limit_percent, over_limit_plus10,
// over_limit_plus10_per_week, enforcement_rank, unit. The week's 168 hours,
// Monday 00 first; enforcement_rank 1 to 5 for the enforcement hours (the
// most vehicles over the limit + 10 per week first), empty for the rest.
TidyTable tidyStudyWeekHours(const SpotSpeedStudy& study);

}  // namespace vimbel
