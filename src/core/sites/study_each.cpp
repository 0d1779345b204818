/*
 * Loads the corrections for all surveys once at construction; a batch with no entry in that map is
 * studied with default-constructed SpotCorrections.
 */
#include "sites/study_each.h"

namespace vimbel {

SurveyStudies::SurveyStudies(const Database& db)
    : db_(db), corrections_(readEveryStudyCorrections(db)) {}

SpotSpeedStudy SurveyStudies::of(const QString& batchNumber) const {
    const auto found = corrections_.find(batchNumber);
    return computeSpotSpeedStudy(db_, batchNumber, {}, 5,
                                 found != corrections_.end() ? found->second : SpotCorrections{});
}

}  // namespace vimbel
