// Many surveys' spot speed studies, for the sites' files and summaries that
// study a survey per site or per row: one after another on the caller's
// connection, with every survey's corrections (its own, else its site's)
// read once for them all rather than once a survey.
#pragma once

#include "stats/spot_speed.h"
#include "store/database.h"

#include <map>

namespace vimbel {

class SurveyStudies {
  public:
    explicit SurveyStudies(const Database& db);

    // The survey's study over every vehicle, with the corrections it is
    // studied with; throws as computeSpotSpeedStudy does.
    SpotSpeedStudy of(const QString& batchNumber) const;

  private:
    const Database& db_;
    std::map<QString, SpotCorrections> corrections_;
};

}  // namespace vimbel
