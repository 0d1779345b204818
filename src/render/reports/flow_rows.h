// The rows a traffic flow report prints. Breakdown holds one table at a
// time, built by whoever built it last; a report prints it only when it is
// the table built for the survey on the page and the report's bin size, and
// builds that table afresh otherwise.
#pragma once

#include "base/no_survey_message.h"
#include "stats/breakdown.h"

#include <QString>
#include <vector>

namespace vimbel {

enum class FlowBins { QuarterHour, Hour };

// Builds the table into Breakdown and notes what it was built for. Throws
// StoreError, and Cancelled when the progress cancels, as the table builders
// do.
std::vector<BreakdownRow> buildFlowTable(Database& db, const FlowSpan& span, FlowBins bins,
                                         const Progress& progress = {});

// The survey's table: Breakdown as it stands when it still holds what the
// last build here wrote for this database, survey span and bin size;
// otherwise the table built afresh. Throws as buildFlowTable.
std::vector<BreakdownRow> flowRowsFor(Database& db, const FlowSpan& span, FlowBins bins,
                                      const Progress& progress = {});

}  // namespace vimbel
