#include "graphs/speed_graph.h"

#include "stats/text_forms.h"

#include <map>

namespace vimbel {

namespace {

struct SpeedMarks {
    double paceLow = 0;
    double paceHigh = 0;
    double percentile85 = 0;
};

// The first matching rule wins. The pace colour runs from the pace's low end
// up to the 85th-percentile bar and on from there to the pace's high end, so
// an 85th percentile above the pace stretches the pace colour up to it.
int speedColour(int speed, qint64 count, const SpeedMarks& marks, PrinterMode mode) {
    const bool colour = mode == PrinterMode::Colour;
    const int outside = colour ? palette::LightCyan : palette::Black;
    const int pace = colour ? palette::LightGreen : palette::LightGrey;
    if (count == 0) {
        return palette::LightCyan;
    }
    if (speed < marks.paceLow) {
        return outside;
    }
    if (speed < marks.percentile85) {
        return pace;
    }
    if (speed == marks.percentile85) {
        return palette::LightRed;
    }
    if (speed <= marks.paceHigh) {
        return pace;
    }
    return outside;
}

}  // namespace

QSize speedGraphPictureSize() {
    return pictureSizeForBox(reportChartBox(SurveyGraph::SpeedDistribution));
}

ChartModel speedGraphModel(const std::vector<SpeedCount>& histogram,
                           const SpeedGraphInputs& inputs) {
    ChartModel model;
    // The sign reads up to 100 in miles an hour and up to 150 in kilometres
    // an hour; faster vehicles fall off the graph.
    const int top = inputs.radarMode == QLatin1String("KPH") ? 150 : 100;
    const SpeedMarks marks{leadingNumber(inputs.paceLow), leadingNumber(inputs.paceHigh),
                           leadingNumber(inputs.percentile85)};

    std::map<int, qint64> counts;
    for (const SpeedCount& row : histogram) {
        counts[row.speed] = row.count;
    }

    model.points.reserve(std::size_t(top));
    for (int speed = 1; speed <= top; ++speed) {
        const auto found = counts.find(speed);
        const qint64 count = found == counts.end() ? 0 : found->second;
        // The 85th-percentile bar stands three times its height so it shows
        // above its neighbours.
        const qint64 height = speed == marks.percentile85 ? 3 * count : count;
        model.points.push_back(
            {double(height), speedColour(speed, count, marks, inputs.printerMode), QString()});
    }

    setSpeedChartTitles(model,
                        QStringLiteral("85th Percentile & Pace for Batch #") + inputs.batchNumber);
    return model;
}

std::optional<ChartModel> buildSpeedGraph(const Database& db, const SpeedGraphInputs& inputs) {
    const SpeedHistogram histogram = speedHistogram(db, inputs.batchNumber);
    if (histogram.resultRows == 0) {
        return std::nullopt;
    }
    return speedGraphModel(histogram.rows, inputs);
}

}  // namespace vimbel
