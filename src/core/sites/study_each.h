// Many surveys' spot speed studies at once, for the sites' files and
// summaries that study a survey per site or per row.
#pragma once

#include "store/database.h"

#include <cstddef>
#include <functional>

namespace vimbel {

// Runs study(db, i) for every i below count. Many surveys are studied on a
// few threads at once, each with a connection of its own to the same
// database (the studies only read, and each waits mostly on its queries);
// a few, or a database no other connection can reach, on this one. The
// first failure, in the surveys' order, is thrown on.
void studySurveys(const Database& db, size_t count,
                  const std::function<void(const Database&, size_t)>& study);

}  // namespace vimbel
