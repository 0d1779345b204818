// The vehicle speed comparison report: the survey's statistics and settings
// around the traffic volume chart, on the page of the percentile report
// without its legend.
#pragma once

#include "reports/report_registry.h"

namespace vimbel {

// Builds the vehicle speed comparison report ("Traffic Flow Report").
void speedComparisonReport(ReportContext& context);

}  // namespace vimbel
