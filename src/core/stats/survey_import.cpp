/*
 * Joins the storing of a download to its statistics. The import is handed a function that takes
 * the tally of vehicles, computes the Summary row from it and writes it to the same database. The
 * two entry points differ only in whether they are given an open database or a path.
 */
#include "stats/survey_import.h"

namespace vimbel {

namespace {

// The vehicles take most of an import's time; the statistics the rest.
constexpr qint64 kVehiclesShare = 900;

// The returned function refers to the inputs rather than copying them, so they must outlive the
// import that calls it.
AfterVehicles statisticsOf(const ImportInputs& inputs, const Progress& progress) {
    return [&inputs, statistics = progress.share(kVehiclesShare, Progress::kWhole)](
               Database& db, const VehicleTally& seen) {
        writeSummary(db, computeSummary(db, summaryInputsOf(inputs), seen, statistics));
    };
}

}  // namespace

SummaryInputs summaryInputsOf(const ImportInputs& in) {
    // Filled by position, and the fields are all QString: a changed order would still compile.
    return {in.batchNumber, in.postedSpeed, in.radarMode, in.batchDate, in.startTime};
}

ImportResult importWithStatistics(Database& db, const ImportInputs& inputs, QByteArrayView download,
                                  const Progress& progress) {
    return importSurvey(db, inputs, download, statisticsOf(inputs, progress),
                        progress.share(0, kVehiclesShare));
}

ImportResult importWithStatistics(const QString& databasePath, const ImportInputs& inputs,
                                  QByteArrayView download, const Progress& progress) {
    return importSurvey(databasePath, inputs, download, statisticsOf(inputs, progress),
                        progress.share(0, kVehiclesShare));
}

}  // namespace vimbel
