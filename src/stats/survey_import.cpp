/*
 * Imports a survey with a step attached that computes and writes its statistics, on an open
 * database or one named by its path.
 */
#include "survey_import.h"

namespace vimbel {

namespace {

// The returned function refers to inputs without copying them, so it must not be called after they
// are gone.
AfterVehicles statisticsOf(const ImportInputs& inputs) {
    return
        [&inputs](Database& db) { writeSummary(db, computeSummary(db, summaryInputsOf(inputs))); };
}

}  // namespace

SummaryInputs summaryInputsOf(const ImportInputs& in) {
    return {in.batchNumber, in.postedSpeed, in.radarMode, in.batchDate, in.startTime};
}

ImportResult importWithStatistics(Database& db, const ImportInputs& inputs,
                                  QByteArrayView download) {
    return importSurvey(db, inputs, download, statisticsOf(inputs));
}

ImportResult importWithStatistics(const QString& databasePath, const ImportInputs& inputs,
                                  QByteArrayView download) {
    return importSurvey(databasePath, inputs, download, statisticsOf(inputs));
}

}  // namespace vimbel
