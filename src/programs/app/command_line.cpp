/*
 * Turns the program's arguments into an AppCommandLine: an action, a database and at most one
 * download file. Words are read from left to right, and the first error, help or version option
 * ends the reading. The toolkit's own options are recognised so that they are not refused, but
 * their values are not kept. Nothing is printed or opened here; problems are returned as text.
 */
#include "app/command_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <array>

namespace vimbel {

namespace {

// The toolkit's options, with one dash or two, that it takes from the line
// itself: those that take the next word as their value, and the rest.
constexpr std::array<const char*, 12> kToolkitValueOptions = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "style",
    "stylesheet",      "session",
    "display",         "geometry"};
constexpr std::array<const char*, 5> kToolkitFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                      "sync"};

// Expects the name without its dashes. takesValue is set only when the answer is true.
bool isToolkitOption(const QString& name, bool& takesValue) {
    for (const char* option : kToolkitValueOptions) {
        if (name == QLatin1String(option)) {
            takesValue = true;
            return true;
        }
    }
    for (const char* option : kToolkitFlags) {
        if (name == QLatin1String(option)) {
            takesValue = false;
            return true;
        }
    }
    // -qmljsdebugger=port:...
    if (name.startsWith(QLatin1String("qmljsdebugger="))) {
        takesValue = false;
        return true;
    }
    return false;
}

AppCommandLine usageError(const QString& problem) {
    AppCommandLine line;
    line.action = AppCommandLine::Action::UsageError;
    line.problem = problem;
    return line;
}

// A file named as the launcher names it: a path, or a file:// address.
QString downloadPath(const QString& word) {
    // An address that is not a local file gives an empty path, which the caller reports as naming
    // no file.
    const QString path = word.startsWith(QLatin1String("file:")) ? QUrl(word).toLocalFile() : word;
    // A relative path is fixed against the current folder now, so a later change of folder does
    // not matter. The empty path is passed on as it is, because making it absolute would hide it
    // from the caller's check.
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

AppCommandLine readAppCommandLine(int argc, const char* const* argv) {
    AppCommandLine line;
    bool optionsEnded = false;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i) {
        const QString word = QFile::decodeName(argv[i]);
        // After "--" every word is a file, so "-- -odd.svy" names the file -odd.svy. A single dash
        // is also taken as a file name, not as an option.
        if (optionsEnded || !word.startsWith(u'-') || word == QLatin1String("-")) {
            // line.file is never left empty after a file word is accepted, so it also serves as
            // the sign that one was given.
            if (!line.file.isEmpty()) {
                return usageError(
                    QStringLiteral("one download at a time: '%1' after '%2'").arg(word, line.file));
            }
            line.file = downloadPath(word);
            if (line.file.isEmpty()) {
                return usageError(QStringLiteral("'%1' names no file").arg(word));
            }
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            // Returns at once, so the order counts: "--help --bogus" shows the help, while
            // "--bogus --help" is a usage error.
            line.action = AppCommandLine::Action::Help;
            return line;
        } else if (word == QLatin1String("--version")) {
            line.action = AppCommandLine::Action::Version;
            return line;
        } else if (word == QLatin1String("--db")) {
            if (i + 1 >= argc) {
                return usageError(QStringLiteral("option '--db' needs a value"));
            }
            // The next word is taken as the value whatever it looks like, even with a dash in
            // front. When --db is given more than once, the last one holds.
            line.database = QString::fromLocal8Bit(argv[++i]);
        } else if (word.startsWith(QLatin1String("--db="))) {
            line.database = word.mid(5);
            if (line.database.isEmpty()) {
                return usageError(QStringLiteral("option '--db' needs a value"));
            }
        } else {
            // One dash or two lead to the same name: "-style" and "--style" both become "style".
            const QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
            bool takesValue = false;
            if (!isToolkitOption(name, takesValue)) {
                return usageError(QStringLiteral("unknown option '%1'").arg(word));
            }
            if (takesValue) {
                if (i + 1 >= argc) {
                    return usageError(QStringLiteral("option '%1' needs a value").arg(word));
                }
                // Steps over the value, or it would be read as the download: in "-style fusion
                // x.svy" only x.svy is the file.
                ++i;
            }
        }
    }
    return line;
}

// Written by hand, so an option added to or changed in readAppCommandLine has to be changed here
// too. The toolkit's options are accepted there but not listed.
QString appHelpText() {
    return QStringLiteral(
        "Usage: vimbel [--db postgresql://HOST/DATABASE] [FILE.svy]\n"
        "Traffic surveys from portable radar speed signs, in windows.\n"
        "\n"
        "Imports the surveys a speed sign downloads into the survey database, shows\n"
        "their figures, prints their reports and draws their graphs. With FILE.svy,\n"
        "opens that saved download on the import tab, ready to be processed into the\n"
        "database; the file is only read, wherever it is.\n"
        "\n"
        "Options:\n"
        "  --db postgresql://HOST/DATABASE\n"
        "                 work on the agency's shared survey database on a PostgreSQL\n"
        "                 server, instead of vimbel.mdb in the data folder\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "\n"
        "The survey database, its backups and the raw downloads saved from the windows\n"
        "are kept in the data folder: beside the program in a portable install, else\n"
        "$XDG_DATA_HOME/vimbel (~/.local/share/vimbel). vimbel-cli does the same work\n"
        "from the command line, without windows.\n"
        "\n"
        "Exit status: 0 when the program is ended, 1 when the --db address holds a\n"
        "password, 64 when the command line is wrong.\n");
}

// Its first line repeats the usage line of appHelpText; the two are separate texts and have to be
// kept alike.
QString appUsageHint() {
    return QStringLiteral(
        "Usage: vimbel [--db postgresql://HOST/DATABASE] [FILE.svy]\n"
        "Try 'vimbel --help' for more information.\n");
}

}  // namespace vimbel
