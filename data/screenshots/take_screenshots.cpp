// Pictures of the program for its AppStream description, made at build time
// by the program itself without a display: the main window on a fresh
// application folder, a sample download stored through the finish panel as
// an operator stores it, and each tab worth showing grabbed into a PNG.
// Usage: vimbel-screenshots EMPTY_DATABASE DOWNLOAD.svy OUTPUT_FOLDER
#include "survey/download_format.h"
#include "ui/application.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"
#include "window_base/messenger.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace vimbel;

namespace {

int failWith(const QString& why) {
    std::fprintf(stderr, "vimbel-screenshots: %s\n", qPrintable(why));
    return 1;
}

template <typename T>
T* control(const QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

// The tab control as it stands, after the events that redraw it: the whole
// of what the operator works in, without the backdrop around it.
bool save(const MainWindow* main, const QString& path) {
    QCoreApplication::processEvents();
    return main->tabs()->grab().save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qt(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        return failWith(QStringLiteral("usage: vimbel-screenshots EMPTY_DATABASE DOWNLOAD.svy "
                                       "OUTPUT_FOLDER"));
    }
    const QString empty = args.at(1);
    const QDir out(args.at(3));
    QFile download(args.at(2));
    if (!download.open(QIODevice::ReadOnly)) {
        return failWith(download.fileName() + QStringLiteral(": ") + download.errorString());
    }
    QByteArray text = download.readAll();
    if (!endMarkFilter(text) || !QDir().mkpath(out.path())) {
        return failWith(QStringLiteral("no download to show, or no folder for the pictures"));
    }

    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("vimbel.mdb"));
    if (!QFile::copy(empty, database) ||
        !QFile::copy(empty, folder.filePath(QStringLiteral("vimbel.emp"))) ||
        !QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner)) {
        return failWith(QStringLiteral("cannot make a survey database in ") + folder.path());
    }
    RecordingMessenger messenger;
    VimbelApplication app(folder.path(), messenger);
    MainWindow* main = app.showMainWindow();

    // The download on the finish panel, the site written down, "Process".
    app.shared().downloadText = text;
    FinishPanel* finish = main->importTab()->finishPanel();
    finish->fillFromHeader(readSignHeader(text));
    finish->show();
    auto* location = control<QLineEdit>(main, "Input_Location");
    auto* direction = control<QComboBox>(main, "Input_Direction");
    auto* zone = control<QComboBox>(main, "Input_Zone");
    auto* process = control<QPushButton>(main, "Process");
    if (location == nullptr || direction == nullptr || zone == nullptr || process == nullptr) {
        return failWith(QStringLiteral("the finish panel lacks its fields"));
    }
    QTest::keyClicks(location, QStringLiteral("Elm Street at the school"));
    direction->setCurrentText(QStringLiteral("North"));
    QTest::keyClicks(zone->lineEdit(), QStringLiteral("School"));
    main->tabs()->setCurrentIndex(0);
    if (!save(main, out.filePath(QStringLiteral("import.png")))) {
        return failWith(QStringLiteral("cannot write ") + out.filePath(QStringLiteral("import.png")));
    }
    QTest::mouseClick(process, Qt::LeftButton);

    // The survey chosen on the reports tab: its statistics.
    main->tabs()->setCurrentIndex(1);
    auto* select = control<QPushButton>(main, "SelectSurvey");
    auto* list = control<QListWidget>(main, "Batch_List");
    if (select == nullptr || list == nullptr) {
        return failWith(QStringLiteral("the reports tab lacks its survey list"));
    }
    select->click();
    if (list->count() == 0) {
        return failWith(QStringLiteral("the survey was not stored: ") +
                        messenger.texts().join(QStringLiteral(" / ")));
    }
    QListWidgetItem* item = list->item(0);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    if (!save(main, out.filePath(QStringLiteral("statistics.png")))) {
        return failWith(QStringLiteral("cannot write the statistics picture"));
    }

    // Its speed graph.
    main->tabs()->setCurrentIndex(2);
    auto* graph = control<QPushButton>(main, "cmd_speed_graph");
    if (graph == nullptr) {
        return failWith(QStringLiteral("the graphs tab lacks its speed graph"));
    }
    graph->click();
    if (!save(main, out.filePath(QStringLiteral("speed-graph.png")))) {
        return failWith(QStringLiteral("cannot write the graph picture"));
    }
    return 0;
}
