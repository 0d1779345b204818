// What the main window and its tabs are handed by the application: the
// shared values, the message seam and the application's folder.
#pragma once

#include "messenger.h"
#include "shared_values.h"

#include <QString>

namespace vimbel {

struct WindowContext {
    SharedValues& shared;
    Messenger& messenger;
    QString appFolder;  // where vimbel.mdb and the raw .svy files live
};

}  // namespace vimbel
