// A folder seen read-only, as a program folder on a read-only disk or one
// the operator may not write. Root writes through any permission bits, so a
// helper process binds the folder onto itself read-only in a mount namespace
// of its own; the folder stays writable everywhere else.
#pragma once

#include "private_mount.h"

namespace vimbel::testing {

class ReadOnlyFolder : public PrivateMount {
  public:
    explicit ReadOnlyFolder(const QString& folder)
        : PrivateMount(QStringLiteral("mount --bind \"$0\" \"$0\" && "
                                      "mount -o remount,bind,ro \"$0\""),
                       folder, QStringLiteral("the folder could not be mounted read-only")) {}
};

}  // namespace vimbel::testing
