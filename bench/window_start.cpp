// bench_window_start: the window program from its start to its first shown
// main window and out, as main() starts it, on the application folder given
// (bench/run times the whole process, offscreen).
//   bench_window_start APP_FOLDER
#include "ui/application.h"
#include "window_base/messenger.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimbel Traffic Analysis System"));
    if (argc != 2) {
        return 2;
    }
    vimbel::BoxMessenger messenger;
    vimbel::VimbelApplication vimbel(QString::fromLocal8Bit(argv[1]), messenger);
    vimbel.showMainWindow();
    // Out as soon as the event loop has shown and painted the window; exit,
    // not quit, which would ask the window and be refused as an operator's
    // close is until the program ends.
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
