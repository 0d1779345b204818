// The program: starts from its application folder, where the survey
// database vimbel.mdb lives beside it.
#include "application.h"
#include "messenger.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimbel Traffic Analysis System"));
    vimbel::BoxMessenger messenger;
    vimbel::VimbelApplication vimbel(QCoreApplication::applicationDirPath(), messenger);
    return vimbel.run();
}
