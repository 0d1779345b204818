// The spot speed study of one survey: the measured figures a traffic
// engineer brings to a speed-zoning hearing (mean, spread, measured
// percentiles, the pace, shares over the limit, the sample the study needs,
// a speed-bin table), for all vehicles and for each direction, and the
// same by hour of day and by date, over the vehicles the filters keep.
#pragma once

#include "base/progress.h"
#include "stats/study_corrections.h"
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
    // None takes what is kept with the survey.
    std::optional<SpotCorrections> corrections;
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
// the most vehicles. Corrected for an angle, a speed is in the pace when its
// whole part is.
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
    qint64 low = 0;  // the bin's whole speeds, both included (a corrected speed by its whole part)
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
    // Whole speeds as the sign reads them; a sign at an angle makes them
    // fractions.
    double minimum = 0;
    double maximum = 0;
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
    // Each whole speed read with its vehicles, ascending: what the figures were
    // counted from, so that they can be counted again against another limit.
    // The speeds are the sign's readings; each counts as speedFactor times
    // itself (a sign at an angle).
    std::vector<std::pair<qint64, qint64>> speedCounts;
    double speedFactor = 1.0;
};

// Approaching and receding vehicles as shares (0 to 100) of a period's
// vehicles; the rest went in no known direction.
struct DirectionalSplit {
    double approachingPercent = 0;
    double recedingPercent = 0;
};

// The 60 minutes, starting on a quarter hour, with the most vehicles.
struct PeakHour {
    QTime start;    // 00:00-11:45 for the morning, 12:00-23:45 for the afternoon
    double volume = 0;  // vehicles (an average for the average weekday)
    double busiestQuarter = 0;
    // volume / (4 x the busiest quarter hour inside it)
    double peakHourFactor = 0;
    // volume / the day's volume
    double kFactor = 0;
    DirectionalSplit split;
};

// One whole day's volume and peaks; the average weekday's are averages
// over the whole weekdays. A peak is there when its half of the day had a
// vehicle.
struct DayVolume {
    QDate date;  // none for the average weekday
    double volume = 0;
    std::optional<DirectionalSplit> split;
    std::optional<PeakHour> morningPeak;
    std::optional<PeakHour> afternoonPeak;
};

// Over whole days (a date covered from 00:00 to 24:00) only; each average
// is there when the survey covers such a day of its kind.
struct TrafficVolume {
    std::optional<double> averageDaily;
    std::optional<double> averageWeekday;
    std::optional<double> averageWeekendDay;
    qint64 weekdays = 0;     // whole weekdays (Monday to Friday) covered
    qint64 weekendDays = 0;  // whole Saturdays and Sundays covered
    std::vector<DayVolume> days;            // each whole day, in order
    std::optional<DayVolume> averageWeekdayVolume;  // the average whole weekday
};

// One hour of the week, all its occurrences together.
struct WeekHour {
    int weekday = 1;  // 1 Monday to 7 Sunday
    int hour = 0;
    // The times the survey (and the date-time window) covered some of this
    // hour of this weekday; the per-week figures are over these.
    qint64 occurrences = 0;
    qint64 vehicles = 0;
    qint64 overLimit = 0;         // over the limit in force
    qint64 overLimitPlus10 = 0;   // more than 10 over the limit in force
    // The speeds are there when the volume is not 0.
    std::optional<double> mean;
    std::optional<double> p85;
    std::optional<double> overLimitPercent;
    // vehicles / occurrences and overLimitPlus10 / occurrences; there when
    // the hour occurred.
    std::optional<double> vehiclesPerWeek;
    std::optional<double> overLimitPlus10PerWeek;
};

// The week's 168 hours, Monday 00:00 first.
struct WeekHours {
    std::array<WeekHour, 168> cells;
    std::array<qint64, 7> weekdayOccurrences{};  // dates of each weekday covered, Monday first
    // The hours with the most vehicles more than 10 over the limit per week,
    // the most first (the earliest in the week on a tie); none with no such
    // vehicle. At most kEnforcementHours.
    std::vector<int> enforcementHours;  // indexes into cells
};

constexpr int kEnforcementHours = 5;

// One hour of day or one date. The speeds are there when the volume is not 0.
struct PeriodFigures {
    qint64 volume = 0;
    std::optional<double> mean;
    std::optional<double> p85;
    std::optional<double> maximum;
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
    TrafficVolume volume;
    WeekHours weekHours;
    // The angle and the school zone the figures are corrected for.
    SpotCorrections corrections;

    // True when no vehicle passes the filters: the callers say
    // noVehiclePassesMessage() instead of showing figures.
    bool empty() const { return !all.has_value(); }
};

QString noVehiclePassesMessage();

// Speed-bin widths a study offers.
bool isStudyBinWidth(int width);

// Computes the study from one pass over the survey's stored vehicles,
// tallied per date, quarter hour, hour of the week, direction and speed,
// corrected as asked or, with none asked, as kept with the survey. Throws
// StoreError when no survey has the batch number, its radar mode is neither
// "MPH" nor "KPH", the bin width is not 1, 2, 5 or 10, a correction is out
// of range, or a query fails. Tells progress how many of the vehicles its
// Summary counts have been read; throws Cancelled when its watcher stops it.
SpotSpeedStudy computeSpotSpeedStudy(const Database& db, const QString& batchNumber,
                                     const SpotFilters& filters = {}, int binWidth = 5,
                                     const std::optional<SpotCorrections>& corrections = {},
                                     const Progress& progress = {});

// The vehicles of a tally that passed while the school zone's limit was in
// force: a part of the tally, ascending speeds, with that limit.
struct ZoneCounts {
    std::vector<std::pair<qint64, qint64>> speedCounts;
    qint64 limit = 0;
};

// The figures of a tally of speed -> vehicles (ascending speeds, at least
// one vehicle), in the unit given: what the study computes for each group.
// Each speed counts as factor times itself; the vehicles in zone are
// measured against its limit, the rest against the posted limit.
SpeedFigures speedFiguresOf(const std::vector<std::pair<qint64, qint64>>& speedCounts,
                            const QString& unit, qint64 postedLimit, int binWidth,
                            double factor = 1.0, const ZoneCounts* zone = nullptr);

// The measured percentile k (0 to 100) of n vehicles in such a tally, the
// study's own: interpolated between neighbouring ranks.
double measuredPercentile(const std::vector<std::pair<qint64, qint64>>& speedCounts, qint64 n,
                          int k);

// The fastest whole speed a sign measures; a stored speed above it (or below
// 0) is no measurement.
constexpr qint64 kHighestMeasuredSpeed = 999;

}  // namespace vimbel
