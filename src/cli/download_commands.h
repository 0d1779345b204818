// The batch program's download from the sign ("download") and its list of
// the machine's serial ports ("ports"): the same serial link, receive loop
// and running count as the windows, without a window.
#pragma once

#include "commands.h"

#include <QString>
#include <QStringList>

namespace vimbel {

// True for the commands this file runs.
bool isDownloadCommand(const QString& name);

// Runs one of them with the arguments after the command word; the exit
// status. Needs a running Qt application (the event loop turns here).
int runDownloadCommand(const QString& name, const QStringList& rest, CommandContext& context);

// Their lines for the program's --help.
QString downloadCommandsOverview();

}  // namespace vimbel
