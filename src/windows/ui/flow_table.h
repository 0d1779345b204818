// Rebuilds the traffic-flow rows for the survey selected on the reports tab,
// the one path that the grid buttons and the report choice share.
#pragma once

#include "reports/flow_rows.h"
#include "stats/shown_survey.h"
#include "ui/window_context.h"

#include <QString>

namespace vimbel {

class TableCursor;

// Builds the table with the hourglass shown (and a progress bar with
// "Cancel" once it runs long), then re-reads the Breakdown cursor. Without a
// selected survey it builds nothing; a failure shows a message naming it,
// and a cancel says the table is left empty. Returns whether a table was
// built.
bool rebuildFlowTable(WindowContext& context, const ShownSurvey& survey, FlowBins bins,
                      TableCursor* breakdown);

}  // namespace vimbel
