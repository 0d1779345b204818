// The batch program's commands, one row each: what the overview --help says
// of it, what its own --help shows, the options its line is parsed with and
// the handler that runs it. The one dispatch in commands.cpp reads this
// table and nothing else.
#pragma once

#include "cli/command_support.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <optional>

namespace vimbel {

// Where the overview lists a command, under which heading.
enum class CommandSection { Surveys, Maintenance, Sign, SettingUp };

// The words after the options that a command takes.
enum class CommandArguments {
    None,            // refused with "takes no arguments"
    OneBatch,        // exactly one BATCH
    SeveralBatches,  // two or more BATCH
    Batches,         // one BATCH or more
    Files,           // any number of FILE.svy; the handler asks for one
    Unchecked,       // left to the handler
};

struct CommandRow {
    QString name;  // the command word; one starting with "--" is a line of its own
    CommandSection section;
    // The overview's words for it; a further line is indented under the first.
    QString help;
    QString synopsis;  // after "Usage: vimbel-cli NAME" in its own --help
    // The description its own --help shows; none: the overview's words.
    std::optional<QString> description;
    CommandArguments arguments;
    QList<QCommandLineOption> options;  // after -h/--help, in this order
    QString helpAfter;                  // lines after the options in its own --help
    CommandHandler run;
};

// Every command, in the order the overview lists them.
const QList<CommandRow>& commandTable();

}  // namespace vimbel
