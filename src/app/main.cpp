// The program: starts from its application folder, where the survey
// database vimbel.mdb lives beside it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimbel Traffic Analysis System"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vimbel Traffic Analysis System       "));
    window.showMaximized();
    return QApplication::exec();
}
