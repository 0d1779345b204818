// The program: reads its command line (answering --help and --version
// without a display), finds the folder of its surveys (beside it in a
// portable install, the per-user data folder otherwise) and starts the main
// window, with the download named on the line open on the import tab.
#include "app/command_line.h"
#include "store/data_folder.h"
#include "store/database_address.h"
#include "store/store_error.h"
#include "ui/application.h"
#include "window_base/messenger.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    const vimbel::AppCommandLine line = vimbel::readAppCommandLine(argc, argv);
    switch (line.action) {
        case vimbel::AppCommandLine::Action::Help:
            std::fputs(qPrintable(vimbel::appHelpText()), stdout);
            return 0;
        case vimbel::AppCommandLine::Action::Version:
            std::printf("vimbel %s\n", VIMBEL_VERSION);
            return 0;
        case vimbel::AppCommandLine::Action::UsageError:
            std::fprintf(stderr, "vimbel: %s\n%s", qPrintable(line.problem),
                         qPrintable(vimbel::appUsageHint()));
            return vimbel::kUsageStatus;
        case vimbel::AppCommandLine::Action::Run:
            break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimbel Traffic Analysis System"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vimbel.Vimbel"));
    vimbel::BoxMessenger messenger;
    const QString programFolder = QCoreApplication::applicationDirPath();
    QString dataFolder = programFolder;
    try {
        dataFolder = vimbel::chooseDataFolder(vimbel::standardDataPlaces(programFolder)).folder;
    } catch (const vimbel::StoreError& e) {
        // Said once here; the windows then work on the program's folder.
        messenger.inform(e.message());
    }
    vimbel::VimbelApplication vimbel(dataFolder, messenger);
    // --db postgresql://HOST/DATABASE: the agency's shared survey database.
    if (!line.database.isEmpty()) {
        if (vimbel::addressHoldsPassword(line.database)) {
            messenger.inform(vimbel::passwordInAddressMessage());
            return 1;
        }
        if (vimbel::isServerAddress(line.database)) {
            vimbel.useDatabase(line.database);
        }
    }
    if (!line.file.isEmpty()) {
        vimbel.openOnStart(line.file);
    }
    return vimbel.run();
}
