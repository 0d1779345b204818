// The spot speed study of one survey: the measured figures a traffic
// engineer brings to a speed-zoning hearing (mean, spread, measured
// percentiles, the pace, shares over the limit, the sample the study needs,
// a speed-bin table), for all vehicles and for each direction, and the
// same by hour of day and by date, over the vehicles the filters keep.
#pragma once

#include "store/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vimbel {

// A study the caller asked for that cannot be made as asked: no vehicle
// passes the filters, surveys in different units. Not a fault of the database.
class StudyRefused : public StoreError {
  public:
    explicit StudyRefused(const QString& message) : StoreError(message) {}
};

enum class StudyDays { All, Weekdays, Weekend };

// Which vehicles the study counts; every part is optional.
struct SpotFilters {
    std::optional<QDateTime> from;  // the first minute kept
    std::optional<QDateTime> to;    // the first minute no longer kept
    QString direction;              // "+", "-" or "?"; empty for all
    StudyDays days = StudyDays::All;
    std::optional<qint64> minSpeed;  // slower readings (pedestrians, cyclists, noise) left out
    std::optional<qint64> maxSpeed;  // faster readings (outliers) left out
    // Free-flowing vehicles only: a vehicle less than this many whole
    // seconds behind the one before it in its direction is left out. 0 or
    // none counts every vehicle.
    std::optional<qint64> minHeadway;
};

// The longest minimum headway a study takes, in seconds: an hour.
constexpr qint64 kLongestMinHeadway = 3600;

// What a study is asked for: the vehicles it counts and its bins' width.
struct SpotStudyOptions {
    SpotFilters filters;
    int binWidth = 5;
};

// Vehicles the study left out, each under the first reason that applies.
struct LeftOut {
    qint64 noSpeed = 0;         // no whole speed a sign measures (missing, text, fraction)
    qint64 noDateTime = 0;      // a date or time that cannot be read
    qint64 outsideWindow = 0;   // before --from or from --to on
    qint64 otherDirection = 0;  // not the direction asked for
    qint64 otherDays = 0;       // a weekday when the weekend was asked for, or the reverse
    qint64 belowMinimum = 0;
    qint64 aboveMaximum = 0;
    qint64 closeFollowing = 0;  // less than the minimum headway behind the vehicle before
    qint64 total() const {
        return noSpeed + noDateTime + outsideWindow + otherDirection + otherDays + belowMinimum +
               aboveMaximum + closeFollowing;
    }
};

// The pace: the whole speeds [low, high] (10 MPH or 16 KPH wide) that hold
// the most vehicles.
struct Pace {
    qint64 low = 0;
    qint64 high = 0;
    qint64 count = 0;
    double percent = 0;
    double belowPercent = 0;
    double abovePercent = 0;
};

// Vehicles faster than the posted limit plus a margin.
struct OverLimit {
    qint64 margin = 0;  // 0, 5, 10 or 15 units over the limit
    qint64 count = 0;
    double percent = 0;
};

// The vehicles a study needs for an estimate at 95 % confidence within
// 1 unit, and whether the survey has them.
struct SampleSize {
    qint64 needed = 0;
    bool met = false;
};

struct SpeedBin {
    qint64 low = 0;  // the bin's whole speeds, both included
    qint64 high = 0;
    qint64 count = 0;
    double percent = 0;
    double cumulativePercent = 0;
};

// The figures of a group of at least one vehicle, in the survey's unit.
struct SpeedFigures {
    qint64 count = 0;
    double mean = 0;
    std::optional<double> standardDeviation;  // sample (n - 1); none for one vehicle
    qint64 minimum = 0;
    qint64 maximum = 0;
    // Measured percentiles, interpolated between neighbouring ranks.
    double p15 = 0;
    double p50 = 0;
    double p85 = 0;
    double p95 = 0;
    double p98 = 0;
    Pace pace;
    qint64 atOrUnderLimit = 0;
    std::array<OverLimit, 4> overLimit;       // margins 0, 5, 10, 15
    std::optional<SampleSize> sampleForMean;  // none without a standard deviation
    std::optional<SampleSize> sampleFor85;
    std::vector<SpeedBin> bins;  // from the slowest vehicle's bin to the fastest's
    // Each whole speed with its vehicles, ascending: what the figures were
    // counted from, so that they can be counted again against another limit.
    std::vector<std::pair<qint64, qint64>> speedCounts;
};

// One hour of day or one date. The speeds are there when the volume is not 0.
struct PeriodFigures {
    qint64 volume = 0;
    std::optional<double> mean;
    std::optional<double> p85;
    std::optional<qint64> maximum;
    std::optional<double> overLimitPercent;
};

struct DayFigures {
    QDate date;
    PeriodFigures figures;
};

struct SpotSpeedStudy {
    QString batchNumber;
    QString unit;  // "MPH" or "KPH"
    qint64 postedLimit = 0;
    int binWidth = 5;
    SpotFilters filters;
    qint64 stored = 0;  // the survey's vehicles before any filter
    LeftOut leftOut;
    // Nothing where no vehicle of the group passes the filters.
    std::optional<SpeedFigures> all;
    std::optional<SpeedFigures> approaching;  // "+"
    std::optional<SpeedFigures> receding;     // "-"
    std::optional<SpeedFigures> unknown;      // "?"
    std::array<PeriodFigures, 24> hours;      // hour of day, all days together
    std::vector<DayFigures> days;             // each date with a vehicle kept, in order
    // The clock hour (date and hour) with the most vehicles, the earliest on a tie.
    std::optional<QDateTime> busiestHour;
    qint64 busiestHourVolume = 0;
    // Dates the survey (and the date-time window) covers from 00:00 to
    // 24:00, that is without the partial first and last days, and of the
    // days asked for; the average daily volume is taken over these alone.
    std::vector<QDate> wholeDays;
    std::optional<double> averageDailyVolume;

    // True when no vehicle passes the filters: the callers say
    // noVehiclePassesMessage() instead of showing figures.
    bool empty() const { return !all.has_value(); }
};

QString noVehiclePassesMessage();

// Speed-bin widths a study offers.
bool isStudyBinWidth(int width);

// Computes the study from one pass over the survey's stored vehicles,
// tallied per date, hour, direction and speed. Throws StoreError when no
// survey has the batch number, its radar mode is neither "MPH" nor "KPH",
// the bin width is not 1, 2, 5 or 10, or a query fails.
SpotSpeedStudy computeSpotSpeedStudy(const Database& db, const QString& batchNumber,
                                     const SpotFilters& filters = {}, int binWidth = 5);

// The figures of a tally of speed -> vehicles (ascending speeds, at least
// one vehicle), in the unit given: what the study computes for each group.
SpeedFigures speedFiguresOf(const std::vector<std::pair<qint64, qint64>>& speedCounts,
                            const QString& unit, qint64 postedLimit, int binWidth);

// The measured percentile k (0 to 100) of n vehicles in such a tally, the
// study's own: interpolated between neighbouring ranks.
double measuredPercentile(const std::vector<std::pair<qint64, qint64>>& speedCounts, qint64 n,
                          int k);

// The fastest whole speed a sign measures; a stored speed above it (or below
// 0) is no measurement.
constexpr qint64 kHighestMeasuredSpeed = 999;

}  // namespace vimbel
