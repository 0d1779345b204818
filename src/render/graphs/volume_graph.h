// The traffic volume graph of one survey: one bar per measured speed, coloured
// below, at and above the posted limit.
#pragma once

#include "base/report_chart.h"
#include "graphs/chart_model.h"
#include "graphs/speed_histogram.h"

#include <optional>

namespace vimbel {

// What the main window shows for the selected survey, as shown.
struct VolumeGraphInputs {
    QString batchNumber;
    QString postedLimit;
    PrinterMode printerMode = PrinterMode::Colour;
};

// The picture size that fills the speed comparison report's chart box at
// 300 dots per inch.
QSize volumeGraphPictureSize();

// The chart for a histogram already read.
ChartModel volumeGraphModel(const std::vector<SpeedCount>& histogram,
                            const VolumeGraphInputs& inputs);

// Reads the survey's histogram and builds its chart; nothing when the survey
// has no vehicles, in which case the shown chart stays as it is. Throws
// StoreError when the query fails.
std::optional<ChartModel> buildVolumeGraph(const Database& db, const VolumeGraphInputs& inputs);

}  // namespace vimbel
