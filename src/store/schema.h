// The survey database's schema: the seven tables and the one Radar row. The
// program never creates tables; this builds the empty copy that ships with it.
#pragma once

#include "database.h"

namespace vimbel {

// The schema's SQL text, as kept in schema.sql.
QString schemaSql();

// Writes a new empty survey database at path (which must not exist yet).
void createEmptyDatabase(const QString& path);

}  // namespace vimbel
