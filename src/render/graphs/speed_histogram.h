// The one query both graphs stand on: how many vehicles of a survey were
// measured at each speed, and the way the graphs read the shown texts.
#pragma once

#include "base/no_survey_message.h"
#include "graphs/chart_model.h"
#include "store/database.h"

#include <QString>
#include <vector>

namespace vimbel {

struct SpeedCount {
    int speed = 0;
    qint64 count = 0;

    bool operator==(const SpeedCount&) const = default;
};

struct SpeedHistogram {
    // Rows the query returned, readable or not; zero means the survey has no
    // vehicles (or no survey is selected).
    int resultRows = 0;
    // The rows whose speed could be read, in ascending order of speed.
    std::vector<SpeedCount> rows;
};

// Vehicles of one survey counted by speed. Throws StoreError when the query
// cannot run.
SpeedHistogram speedHistogram(const Database& db, const QString& batchNumber);

// Sets the titles both graphs carry, the given one on top.
void setSpeedChartTitles(ChartModel& model, const QString& title);

}  // namespace vimbel
