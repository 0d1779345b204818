// Rebuilds the traffic-flow rows for the survey selected on the reports tab,
// the one path that the grid buttons and the report choice share.
#pragma once

#include "flow_rows.h"
#include "shown_survey.h"
#include "window_context.h"

#include <QString>

namespace vimbel {

class TableCursor;

// Builds the table with the hourglass shown, then re-reads the Breakdown
// cursor. Without a selected survey it builds nothing; a failure shows a
// message naming it. Returns whether a table was built.
bool rebuildFlowTable(WindowContext& context, const ShownSurvey& survey, FlowBins bins,
                      TableCursor* breakdown);

}  // namespace vimbel
