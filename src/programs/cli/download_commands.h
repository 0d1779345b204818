// The batch program's download from the sign ("download") and its list of
// the machine's serial ports ("ports"): the same serial link, receive loop
// and running count as the windows, without a window.
#pragma once

#include "cli/command_support.h"

namespace vimbel {

// Needs a running Qt application (the event loop turns here).
int runDownload(const QCommandLineParser& p, CommandContext& context);
int runPorts(const QCommandLineParser& p, CommandContext& context);

}  // namespace vimbel
