// A download stored as a survey, the way "Process This Radar Data to The
// Database>>" stores it: the import and then the statistics, in one
// transaction, so either the whole survey is kept or nothing of it. The
// finish panel and the batch program both come through here.
#pragma once

#include "stats/summary.h"
#include "survey/import.h"

namespace vimbel {

// What the statistics read of the finish panel's values.
SummaryInputs summaryInputsOf(const ImportInputs& inputs);

// The progress runs over the vehicles and then the statistics, as one bar.
ImportResult importWithStatistics(Database& db, const ImportInputs& inputs, QByteArrayView download,
                                  const Progress& progress = {});
// The same on the database file at the path; a file that cannot be opened
// is a failure like any other.
ImportResult importWithStatistics(const QString& databasePath, const ImportInputs& inputs,
                                  QByteArrayView download, const Progress& progress = {});

}  // namespace vimbel
