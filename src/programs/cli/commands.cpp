#include "cli/commands.h"

#include "base/outcome.h"
#include "cli/command_table.h"

namespace vimbel {

namespace {

qsizetype commandIndex(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--db")) {
            ++i;
        } else if (!argument.startsWith(u'-')) {
            return i;
        }
    }
    return -1;
}

QString sectionHeading(CommandSection section) {
    switch (section) {
        case CommandSection::Surveys:
            return QStringLiteral("Commands:\n");
        case CommandSection::Maintenance:
            return QStringLiteral("\nDatabase maintenance (as the Database Management buttons):\n");
        case CommandSection::Sign:
            return QStringLiteral("\nThe sign:\n");
        case CommandSection::SettingUp:
            return QStringLiteral("\nSetting up:\n");
    }
    return QString();
}

// The program's own --help: every command of the table under its heading,
// its words in a column of their own.
QString overview() {
    QString text =
        QStringLiteral(
            "Usage: %1 [--db PATH] COMMAND ...\n\n"
            "Works on vimbel.mdb in the data folder (%1 where names it), or on --db PATH.\n\n")
            .arg(kProgram);
    // The names in a column nine wide; a help of two lines has its second
    // under the first.
    const QString under(2 + 9 + 2, u' ');
    std::optional<CommandSection> section;
    for (const CommandRow& row : commandTable()) {
        if (row.section != section) {
            section = row.section;
            text += sectionHeading(row.section);
        }
        text +=
            QStringLiteral("  %1  %2\n")
                .arg(row.name.leftJustified(9), QString(row.help).replace(u'\n', u'\n' + under));
    }
    text += QStringLiteral(
                "\n%1 COMMAND --help tells more.\n"
                "A file name of - is standard output (report --pdf -, compare --pdf -,\n"
                "download --out -) or standard input (import -).\n"
                "\nExit status:\n"
                "  0   done\n"
                "  1   refused: a field missing or too long, a duplicate, an unknown batch,\n"
                "      a value an option does not take, a damaged database, a password\n"
                "      on the line\n"
                "  2   failed: the data, the database, the port or the output\n"
                "  64  the line is wrong: an unknown command or option, an option without\n"
                "      its value, a missing batch number or file name, a malformed number\n")
                .arg(kProgram);
    return text;
}

void addArguments(QCommandLineParser& p, CommandArguments arguments) {
    switch (arguments) {
        case CommandArguments::OneBatch:
            p.addPositionalArgument(QStringLiteral("BATCH"),
                                    QStringLiteral("The survey's batch number, such as 062103-A."));
            break;
        case CommandArguments::SeveralBatches:
            p.addPositionalArgument(QStringLiteral("BATCH"),
                                    QStringLiteral("Two or more batch numbers, the first compared "
                                                   "against."),
                                    QStringLiteral("BATCH BATCH..."));
            break;
        case CommandArguments::Batches:
            p.addPositionalArgument(QStringLiteral("BATCH"),
                                    QStringLiteral("One or more batch numbers, such as 062103-A."),
                                    QStringLiteral("BATCH..."));
            break;
        case CommandArguments::Files:
            p.addPositionalArgument(QStringLiteral("FILE.svy"),
                                    QStringLiteral("Raw downloads; - reads one from standard "
                                                   "input."),
                                    QStringLiteral("FILE.svy..."));
            break;
        case CommandArguments::None:
        case CommandArguments::Unchecked:
            break;
    }
}

// Whether the words after the options fit the command, and why not.
Outcome checkArguments(const CommandRow& row, qsizetype given) {
    switch (row.arguments) {
        case CommandArguments::None:
            return given == 0 ? Outcome::done()
                              : Outcome::refused(QStringLiteral("takes no arguments"));
        case CommandArguments::OneBatch:
            return given == 1 ? Outcome::done()
                              : Outcome::refused(QStringLiteral("name one batch number"));
        case CommandArguments::SeveralBatches:
            return given >= 2 ? Outcome::done()
                              : Outcome::refused(QStringLiteral("name two or more batch numbers"));
        case CommandArguments::Batches:
            return given >= 1 ? Outcome::done()
                              : Outcome::refused(QStringLiteral("name one or more batch numbers"));
        case CommandArguments::Files:
        case CommandArguments::Unchecked:
            break;
    }
    return Outcome::done();
}

// One command: its line parsed with its own options, its help when asked,
// its words checked, then its handler.
int runRow(const CommandRow& row, const QStringList& rest, CommandContext& context) {
    QCommandLineParser p;
    p.setApplicationDescription(row.description.value_or(row.help));
    p.addOption(helpOption());
    for (const QCommandLineOption& option : row.options) {
        p.addOption(option);
    }
    addArguments(p, row.arguments);
    if (!p.parse(QStringList{kProgram} + rest)) {
        return complain(context, exit_status::Usage,
                        row.name + QStringLiteral(": ") + p.errorText());
    }
    if (p.isSet(QStringLiteral("help"))) {
        // The parser's own first line names no command; ours does.
        const QString usage =
            QStringLiteral("Usage: %1 %2 %3").arg(kProgram, row.name, row.synopsis).trimmed();
        write(context.out, usage + u'\n' + p.helpText().section(u'\n', 1) + row.helpAfter);
        return exit_status::Ok;
    }
    if (const Outcome fit = checkArguments(row, p.positionalArguments().size()); !fit.ok) {
        return complain(context, exit_status::Usage, row.name + QStringLiteral(": ") + fit.why);
    }
    return row.run(p, context);
}

// The line's own command: what runCommand runs once the line is known to
// name no database it cannot take.
int runLine(const QStringList& arguments, CommandContext& context) {
    // The program's own options (--version) are a line of their own.
    for (const CommandRow& row : commandTable()) {
        if (row.name.startsWith(u'-') && arguments == QStringList{row.name}) {
            return row.run(QCommandLineParser(), context);
        }
    }
    const QString name = commandOf(arguments);
    if (name.isEmpty()) {
        if (arguments.contains(QStringLiteral("--help")) ||
            arguments.contains(QStringLiteral("-h"))) {
            write(context.out, overview());
            return exit_status::Ok;
        }
        return complain(context, exit_status::Usage,
                        QStringLiteral("name a command; %1 --help lists them").arg(kProgram));
    }
    for (const CommandRow& row : commandTable()) {
        if (row.name == name) {
            QStringList rest = arguments;
            rest.removeAt(commandIndex(arguments));
            return runRow(row, rest, context);
        }
    }
    return complain(
        context, exit_status::Usage,
        QStringLiteral("unknown command \"%1\"; %2 --help lists them").arg(name, kProgram));
}

// The command a message about its output names: the command word, or the
// program's own --version or --help.
QString whatRan(const QStringList& arguments) {
    const QString name = commandOf(arguments);
    if (!name.isEmpty()) {
        return name;
    }
    return arguments.contains(QStringLiteral("--version")) ? QStringLiteral("--version")
                                                           : QStringLiteral("--help");
}

}  // namespace

QString commandOf(const QStringList& arguments) {
    const qsizetype at = commandIndex(arguments);
    return at < 0 ? QString() : arguments[at];
}

// One rule for every command: what it wrote is flushed and checked once it
// has run, and output that did not all get there (standard output to a full
// disk, say) is a failure, told in one line.
int runCommand(const QStringList& arguments, CommandContext& context) {
    if (const Outcome refused = passwordRefusal(arguments); !refused.ok) {
        return complain(context, exit_status::Refused, refused.why);
    }
    WatchedOutput out(context.out);
    CommandContext watched{context.appFolder,      out,       context.err, context.reports,
                           context.findDataFolder, context.in};
    const int status = runLine(arguments, watched);
    const Outcome delivered = out.delivered();
    if (delivered.ok) {
        return status;
    }
    QString message = QStringLiteral("%1: the output could not be written whole to standard output")
                          .arg(whatRan(arguments));
    if (!delivered.why.isEmpty()) {
        message += QStringLiteral(": ") + delivered.why;
    }
    return complain(context, exit_status::Failed, message);
}

}  // namespace vimbel
