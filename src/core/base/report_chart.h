// The two graphs of a survey and the chart box each takes on its report's
// page. The graphs draw their picture to fill the box and the reports place
// it there, so the one size serves both.
#pragma once

#include <QSize>

namespace vimbel {

enum class SurveyGraph { SpeedDistribution, TrafficVolume };

// How far below the top margin a graph report's chart box begins, in twips.
inline constexpr int kReportChartTop = 7200;

// The chart box, in twips: the 85th percentile report's box for the speed
// distribution, the speed comparison report's for the traffic volume.
constexpr QSize reportChartBox(SurveyGraph graph) {
    return graph == SurveyGraph::SpeedDistribution ? QSize(8928, 5472) : QSize(9216, 5760);
}

}  // namespace vimbel
