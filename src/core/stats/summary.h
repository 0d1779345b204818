// The statistics of one survey: counts under and over the posted limit,
// average, pace, 85th-percentile estimate, directions, duration and the six
// over-limit bands, kept as the texts the survey view and the reports show.
#pragma once

#include "base/progress.h"
#include "store/database.h"
#include "survey/import.h"

#include <QString>

namespace vimbel {

// What the finish panel says about the survey, as shown there.
struct SummaryInputs {
    QString batchNumber;
    QString postedLimit;  // as typed, such as "035"
    QString radarMode;    // "MPH" or "KPH"
    QString startDate;    // "mm/dd/yyyy"
    QString startTime;    // "hh:mm", 24-hour
};

// One Summary row, every field in its stored text form.
struct SummaryRow {
    QString batchNumber;
    QString postedLimit;
    QString numberUnder;
    QString numberOver;
    QString avergeOver;
    QString minSpeed;
    QString maxSpeed;
    QString averageSpeed;
    QString paceLow;
    QString paceHigh;
    QString paceTotal;
    QString pacePercent;
    QString percentile85;
    QString totalVehicles;
    QString totalApproach;
    QString totalReceeding;
    QString totalUnknown;
    QString totalTime;
    QString startTime;
    QString stopTime;
    QString startDate;
    QString stopDate;
    QString over5;
    QString over10;
    QString over15;
    QString over20;
    QString over25;
    QString over26;
};

// The posted limit as a whole number: the number at the start of the text,
// a half going to the even neighbour. A limit past any speed (3000000000, or
// more digits than a number holds) stays a limit past any speed: it is held
// at 2^62 and never wraps.
qint64 postedLimitValue(const QString& postedLimit);

// Computes the statistics of the survey's vehicles. Throws StoreError when
// the survey has no vehicle, the radar mode is neither "MPH" nor "KPH", the
// start date or time cannot be read, or a query fails. The progress is told
// of each of the passes over the survey's vehicles; its cancel throws
// Cancelled.
SummaryRow computeSummary(Database& db, const SummaryInputs& inputs, const Progress& progress = {});
// The same inside the import, from what it saw of the vehicles as it stored
// them instead of a pass over the stored rows; the same row as the above.
SummaryRow computeSummary(Database& db, const SummaryInputs& inputs, const VehicleTally& seen,
                          const Progress& progress = {});

// Appends the row to Summary.
void writeSummary(Database& db, const SummaryRow& row);

}  // namespace vimbel
