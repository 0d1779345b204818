// The speed distribution graph of one survey: vehicles at each speed from 1 up
// to the top of the sign's range, the pace and the 85th-percentile bar marked
// by colour.
#pragma once

#include "base/report_chart.h"
#include "graphs/chart_model.h"
#include "graphs/speed_histogram.h"

#include <optional>

namespace vimbel {

// What the main window shows for the selected survey, as shown.
struct SpeedGraphInputs {
    QString batchNumber;
    QString radarMode;  // "MPH" or "KPH"
    QString paceLow;
    QString paceHigh;
    QString percentile85;
    PrinterMode printerMode = PrinterMode::Colour;
};

// The picture size that fills the 85th percentile report's chart box at 300
// dots per inch.
QSize speedGraphPictureSize();

// The chart for a histogram already read.
ChartModel speedGraphModel(const std::vector<SpeedCount>& histogram,
                           const SpeedGraphInputs& inputs);

// Reads the survey's histogram and builds its chart; nothing when the survey
// has no vehicles, in which case the shown chart stays as it is. Throws
// StoreError when the query fails.
std::optional<ChartModel> buildSpeedGraph(const Database& db, const SpeedGraphInputs& inputs);

}  // namespace vimbel
