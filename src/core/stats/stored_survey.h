// A stored survey read back without a window: its Header and Summary texts as
// tab 2 shows them, its vehicle rows and its traffic-flow rows as tables for
// a spreadsheet.
#pragma once

#include "stats/breakdown.h"
#include "stats/csv.h"
#include "stats/shown_survey.h"
#include "store/database.h"

#include <optional>

namespace vimbel {

// The survey as tab 2 shows it once picked: the first Header and Summary
// rows of the batch (a field without a row reads empty), and the first
// agency and officer names; no field setup inputs, colour printing.
// Nothing when no Header row has the batch.
// Throws StoreError when a query fails.
std::optional<ShownSurvey> readShownSurvey(const Database& db, const QString& batchNumber);

// The survey's vehicles in stored order: offset, direction, speed, and the
// time and date in the shown forms "hh:mm AMPM" and "mm/dd/yy" (a stored
// text that is no time or date as it stands). Read from db, which must
// outlive the source, each time its rows are walked.
RowSource vehicleRows(const Database& db, const QString& batchNumber);

// The grid's captions over the traffic-flow rows.
QStringList flowTableCaptions();
// The traffic-flow table as last built (Breakdown), under those captions.
RowSource flowRows(const Database& db);

}  // namespace vimbel
