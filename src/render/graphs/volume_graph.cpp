/*
 * Turns a survey's speed counts into a coloured bar chart model. buildVolumeGraph reads the
 * histogram from the database and hands its rows to volumeGraphModel, which works from its
 * arguments alone and makes one point per row, in the order given.
 */
#include "graphs/volume_graph.h"

#include "stats/text_forms.h"

namespace vimbel {

namespace {

// In black and white only the bar at the limit stands out.
int limitColour(int speed, double limit, PrinterMode mode) {
    // The whole-number speed is compared with a fractional limit, so with a limit of 32.5 no bar
    // is black: 32 counts as below and 33 as above.
    const bool colour = mode == PrinterMode::Colour;
    if (speed < limit) {
        return colour ? palette::LightGreen : palette::LightGrey;
    }
    if (speed == limit) {
        return palette::Black;
    }
    return colour ? palette::LightRed : palette::LightGrey;
}

}  // namespace

QSize volumeGraphPictureSize() {
    return pictureSizeForBox(reportChartBox(SurveyGraph::TrafficVolume));
}

ChartModel volumeGraphModel(const std::vector<SpeedCount>& histogram,
                            const VolumeGraphInputs& inputs) {
    ChartModel model;
    // The limit arrives as shown text and is parsed once, before the loop, so that every bar is
    // judged against the same number.
    const double limit = leadingNumber(inputs.postedLimit);
    model.points.reserve(histogram.size());
    for (const SpeedCount& row : histogram) {
        model.points.push_back({double(row.count),
                                limitColour(row.speed, limit, inputs.printerMode),
                                QString::number(row.speed)});
    }

    setSpeedChartTitles(
        model, QStringLiteral("Vehicle Speed Comparison for Batch #") + inputs.batchNumber);
    return model;
}

std::optional<ChartModel> buildVolumeGraph(const Database& db, const VolumeGraphInputs& inputs) {
    const SpeedHistogram histogram = speedHistogram(db, inputs.batchNumber);
    if (histogram.resultRows == 0) {
        return std::nullopt;
    }
    return volumeGraphModel(histogram.rows, inputs);
}

}  // namespace vimbel
