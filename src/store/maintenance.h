// Whole-file maintenance of a survey database, done while no window holds
// the file open: a compacted copy into a new file, and repair in place.
#pragma once

#include <QString>

namespace vimbel {

// Writes a compacted copy of source to destination, which must not exist.
// Throws StoreError naming what failed; source is never changed.
void compactDatabase(const QString& source, const QString& destination);

// Rebuilds the indexes, checks the file and compacts it in place. A file the
// engine cannot repair throws StoreError naming the damage found.
void repairDatabase(const QString& path);

}  // namespace vimbel
