// The file engine: one SQLite database file through SQLite's C API.
#pragma once

#include "store/engine.h"

namespace vimbel {

// Opens an existing file, for reading only where it cannot be written.
std::unique_ptr<DatabaseEngine> openSqliteFile(const QString& path);
// Creates a new, empty file.
std::unique_ptr<DatabaseEngine> createSqliteFile(const QString& path);
// The engine on the traffic-flow table built on a file engine's file (see
// Database::flowTableStore); nothing for any other engine, and for a file
// without one yet unless make is set.
std::unique_ptr<DatabaseEngine> flowTableOf(DatabaseEngine& engine, bool make);

}  // namespace vimbel
