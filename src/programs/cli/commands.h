// The batch program's commands: import downloads, list and show surveys,
// write their traffic-flow and vehicle tables and file their reports, all
// through the same library code the windows use.
#pragma once

#include "reports/report_kinds.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

namespace vimbel {

namespace exit_status {
constexpr int Ok = 0;
constexpr int Refused = 1;  // a missing field, a duplicate, an unknown batch, a bad option value
constexpr int Failed = 2;   // the data, the database or the output failed
// The line itself is wrong: an unknown command or option, an option without
// its value, a missing batch number or file name, a malformed number. The
// value the BSD programs give a usage error (EX_USAGE).
constexpr int Usage = 64;
}  // namespace exit_status

struct CommandContext {
    QString appFolder;  // the program's folder; also the data folder unless findDataFolder is set
    QIODevice& out;
    QIODevice& err;
    const ReportRegistry& reports;
    // Finds (and on first use makes) the folder of the database in use when
    // no --db names one; throws StoreError when it cannot.
    std::function<QString()> findDataFolder = {};
    // Standard input, read by "import -"; none: that import is refused.
    QIODevice* in = nullptr;
};

// Runs the command line (without the program's own name); returns the exit
// status. Every refusal and failure writes one line to err; output that did
// not all get to out is a failure (status 2) of whichever command it was. A
// database named with a password in it, or as a connection string, is
// refused before anything runs.
int runCommand(const QStringList& arguments, CommandContext& context);

// The command word of the line: the first argument that is neither an
// option nor the value of --db; empty when there is none.
QString commandOf(const QStringList& arguments);

// The --kind names of the report command (every kind of the table with a
// batch name), in the order its help lists them.
QStringList batchReportNames();

}  // namespace vimbel
