// The program: finds the folder of its surveys (beside it in a portable
// install, the per-user data folder otherwise) and starts the main window.
#include "store/data_folder.h"
#include "store/database_address.h"
#include "store/store_error.h"
#include "ui/application.h"
#include "window_base/messenger.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vimbel %s\n", VIMBEL_VERSION);
            return 0;
        }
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
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype db = arguments.indexOf(QStringLiteral("--db"));
    if (db > 0 && db + 1 < arguments.size()) {
        const QString address = arguments.at(db + 1);
        if (vimbel::addressHoldsPassword(address)) {
            messenger.inform(vimbel::passwordInAddressMessage());
            return 1;
        }
        if (vimbel::isServerAddress(address)) {
            vimbel.useDatabase(address);
        }
    }
    return vimbel.run();
}
