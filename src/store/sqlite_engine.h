// The file engine: one SQLite database file through SQLite's C API.
#pragma once

#include "engine.h"

namespace vimbel {

// Opens an existing file, for reading only where it cannot be written.
std::unique_ptr<DatabaseEngine> openSqliteFile(const QString& path);
// Creates a new, empty file.
std::unique_ptr<DatabaseEngine> createSqliteFile(const QString& path);

}  // namespace vimbel
