// What vimbel is asked on its command line, read before any window system
// is needed: --help and --version are answered, and a line that is wrong
// refused, without a display.
#pragma once

#include <QString>

namespace vimbel {

// The status of a command line that is wrong (EX_USAGE).
inline constexpr int kUsageStatus = 64;

struct AppCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    QString database;  // --db: the agency's server
    QString file;      // the saved download to open, as an absolute path
    QString problem;   // a usage error: what is wrong, in a line
};

// Reads the arguments after the program's name. The window system's own
// options (-platform NAME, -style NAME, -reverse ...) are left to it.
AppCommandLine readAppCommandLine(int argc, const char* const* argv);

// The text of --help, and the two lines a usage error ends with.
QString appHelpText();
QString appUsageHint();

}  // namespace vimbel
