// The program as the operator starts it, for the tests that run the windows:
// a fresh application folder, a messenger that keeps what the operator was
// told, and the application on them. Its main window is shown only when a
// test asks, so that a test may prepare the folder or run the program's own
// event loop first.
#pragma once

#include "../ui/app_folder.h"
#include "serial/serial_link.h"
#include "survey/download_format.h"
#include "ui/application.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace vimbel::testing {

struct RunningProgram {
    AppFolder folder;
    RecordingMessenger messenger;
    std::unique_ptr<VimbelApplication> app;

    RunningProgram() : RunningProgram(PortMap::platformDefault()) {}
    explicit RunningProgram(PortMap ports) { start(std::move(ports)); }

    // Ends the run there is and starts the program afresh on the same folder,
    // with the same messenger: as the operator starting it again.
    VimbelApplication& start(PortMap ports = PortMap::platformDefault()) {
        return startOn(folder.path(), std::move(ports));
    }
    // The same on a folder elsewhere, such as a disk of its own.
    VimbelApplication& startOn(const QString& appFolder,
                               PortMap ports = PortMap::platformDefault()) {
        app.reset();
        app = std::make_unique<VimbelApplication>(appFolder, messenger, std::move(ports));
        return *app;
    }

    MainWindow* mainWindow() const { return app->mainWindow(); }
    // The main window built and shown afresh, as the program does on start
    // and on the way back from the maintenance dialogs.
    MainWindow* showMainWindow() const { return app->showMainWindow(); }
    MainWindow* showMainWindow(int tab) const {
        MainWindow* main = app->showMainWindow();
        main->tabs()->setCurrentIndex(tab);
        return main;
    }

    // A saved download from tests/fixtures on the import tab's finish panel,
    // as the download side leaves it once a download is processed.
    void showDownload(const char* fixture) const {
        QFile file(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(fixture));
        QVERIFY2(file.open(QIODevice::ReadOnly), fixture);
        QByteArray text = file.readAll();
        QVERIFY(endMarkFilter(text));
        app->shared().downloadText = text;
        FinishPanel* finish = mainWindow()->importTab()->finishPanel();
        finish->fillFromHeader(readSignHeader(text));
        finish->show();
    }
    // The operator's fields typed on the finish panel as a site is written
    // down: Elm Street, South East, a zone of its own.
    void typeOperatorFields() const {
        QTest::keyClicks(control<QLineEdit>("Input_Location"), QStringLiteral("Elm Street"));
        control<QComboBox>("Input_Direction")->setCurrentText(QStringLiteral("South East"));
        QTest::keyClicks(control<QComboBox>("Input_Zone")->lineEdit(),
                         QStringLiteral("Parks & Rec"));
    }
    // Stores a fixture survey through the finish panel as the operator does:
    // the download shown, the fields typed, the trailer letter stepped on
    // with the arrow key, "Process" pressed. The batch number then shown
    // (empty, the test failed, when a step could not be done).
    QString survey(const char* fixture, const QString& trailer = QStringLiteral("A")) const {
        showDownload(fixture);
        if (QTest::currentTestFailed()) {
            return {};
        }
        typeOperatorFields();
        auto* letter = control<QComboBox>("Trailer_code");
        while (letter->currentText() != trailer && letter->currentIndex() + 1 < letter->count()) {
            QTest::keyClick(letter, Qt::Key_Down);
        }
        if (!QTest::qCompare(letter->currentText(), trailer, "letter->currentText()", "trailer",
                             __FILE__, __LINE__)) {
            return {};
        }
        QTest::mouseClick(control<QPushButton>("Process"), Qt::LeftButton);
        return control<QWidget>("Input_Batch_Number")->property("text").toString();
    }

    // Clicks the survey in tab 2's list as the operator does; false when
    // the list does not hold it.
    bool pickSurvey(const QString& batch) const {
        auto* list = control<QListWidget>("Batch_List");
        const QList<QListWidgetItem*> items = list->findItems(batch, Qt::MatchExactly);
        if (items.isEmpty()) {
            return false;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        return true;
    }

    template <typename T>
    T* control(const char* name) const {
        T* found = mainWindow()->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
};

}  // namespace vimbel::testing
