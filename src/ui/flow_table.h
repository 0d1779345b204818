// Rebuilds the traffic-flow rows for the survey selected on the reports tab,
// the one path that the grid buttons and the report choice share.
#pragma once

#include "shown_survey.h"
#include "window_context.h"

#include <QString>

namespace vimbel {

class TableCursor;

enum class FlowBins { QuarterHour, Hour };

// The message for a build asked for before a survey is picked.
QString noSurveyMessage();

// Builds the table with the hourglass shown, then re-reads the Breakdown
// cursor. Without a selected survey it builds nothing; a failure shows a
// message naming it. Returns whether a table was built.
bool rebuildFlowTable(WindowContext& context, const ShownSurvey& survey, FlowBins bins,
                      TableCursor* breakdown);

}  // namespace vimbel
