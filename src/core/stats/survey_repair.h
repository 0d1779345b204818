// The repair of a survey database as the operator asks for it: the file
// rebuilt from the rows that can still be read, and the statistics of each
// survey that lost vehicles to the damage worked out anew from the
// vehicles kept, so that its Summary tells what the database now holds.
#pragma once

#include "store/maintenance_steps.h"

namespace vimbel {

// Works out anew, in the rebuilt database, the Summary of every survey
// whose stored vehicle count no longer matches its vehicles (or that has
// no Summary left), and says so in outcome.rebuilt. A survey none of whose
// vehicles could be read keeps its Summary as it was, and is named.
void recomputeDamagedSummaries(Database& rebuilt, RepairOutcome& outcome);

RepairOutcome repairSurveys(const MaintainedFiles& files);
RepairOutcome repairSurveys(const QString& folder);

}  // namespace vimbel
