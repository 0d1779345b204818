// The batch program: imports downloads, writes tables and files reports from
// the command line, on the same vimbel.mdb the windows use (beside it in a
// portable install, in the per-user data folder otherwise) or on --db PATH.
#include "cli/commands.h"
#include "store/data_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Qt's own notes (a runtime folder defaulted, a font substituted) would come
// between the program's lines on standard error; only its errors do.
void keepQtQuiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(keepQtQuiet);
#ifdef Q_OS_UNIX
    // A reader gone from the pipe (vehicles ... | head) is output that could
    // not be written, told and ended with status 2, not a silent end halfway;
    // and a download whose terminal has gone keeps its bytes.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QStringList early;
    for (int i = 1; i < argc; ++i) {
        early << QString::fromLocal8Bit(argv[i]);
    }
    // Reports (and the pages of a comparison, a site's history and the
    // program summary) need fonts, so a GUI application; on a server without
    // a display it draws offscreen.
    const QString command = vimbel::commandOf(early);
    const bool pages = command == QLatin1String("report") ||
                       ((command == QLatin1String("compare") ||
                         command == QLatin1String("history") ||
                         command == QLatin1String("program")) &&
                        std::any_of(early.begin(), early.end(), [](const QString& word) {
                            return word.startsWith(QLatin1String("--pdf"));
                        }));
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (pages && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    std::unique_ptr<QCoreApplication> app;
    if (pages) {
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Vimbel Traffic Analysis System"));

#ifdef Q_OS_WIN
    // CSV rows end in CR LF as written; no second CR from text mode. A
    // download read from standard input keeps its bytes as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    QFile out;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QFile err;
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QFile in;
    const bool inOpen = in.open(stdin, QIODevice::ReadOnly);
    vimbel::ReportRegistry reports;
    vimbel::installReports(reports);
    const QString programFolder = QCoreApplication::applicationDirPath();
    vimbel::CommandContext context{
        programFolder,
        out,
        err,
        reports,
        [&programFolder] {
            return vimbel::chooseDataFolder(vimbel::standardDataPlaces(programFolder)).folder;
        },
        inOpen ? &in : nullptr};
    // Qt's own reading of the line, which keeps any file name intact.
    return vimbel::runCommand(QCoreApplication::arguments().mid(1), context);
}
