// Whether the program may make files in a folder: where the surveys can be
// kept, where a backup or a raw download can go.
#pragma once

#include <QString>

namespace vimbel {

// True when a new file can be made in the folder (a read-only disk, a folder
// of another user or a missing folder all say no).
bool folderIsWritable(const QString& folder);

}  // namespace vimbel
