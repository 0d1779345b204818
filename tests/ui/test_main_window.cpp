// The main window's frame: start-up, tabs, background tiling, rebuilding and
// the "Close" buttons.
#include "app_folder.h"
#include "database_faults.h"
#include "operator_steps.h"
#include "running_program.h"
#include "ui/application.h"
#include "ui/database_maintenance_dialog.h"
#include "ui/main_window.h"
#include "ui/texture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace vimbel;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::Step;

namespace {

// Counts the requests to quit that reach the application: the program's own
// end leaves its event loop directly, so any such request came from a window
// closing, whether or not Qt then managed to close the others.
class QuitRequests : public QObject {
  public:
    // Needs the application object to exist already, which holds inside a test function. Qt drops
    // the filter by itself when this object is destroyed.
    QuitRequests() { QCoreApplication::instance()->installEventFilter(this); }
    int count() const { return count_; }
    // Returning false lets the event go on to the application, so counting changes nothing about
    // what a quit request does.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            ++count_;
        }
        return false;
    }

  private:
    int count_ = 0;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startsWithFourTabsAndOpenSources() {
        testing::RunningProgram program;
        MainWindow* main = program.showMainWindow();
        QCOMPARE(main->windowTitle(), QStringLiteral("Vimbel Traffic Analysis System       "));
        QCOMPARE(program.app->shared().databasePath, program.folder.databasePath());
        QTabWidget* tabs = main->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(1), QStringLiteral("View / Print Reports"));
        QCOMPARE(tabs->currentIndex(), 0);
        // The revision caption comes from the program's version.
        auto* revision = main->findChild<QLabel*>(QStringLiteral("Label39"));
        QVERIFY(revision);
        QCOMPARE(revision->text(), QStringLiteral(" Rev 2.0.3"));
        for (const char* name : {"Frame1", "Frame2", "Frame4", "Frame5"}) {
            QVERIFY2(main->findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
        QVERIFY(main->dataSources().radarModes->isOpen());
        QCOMPARE(main->dataSources().radarModes->text(QStringLiteral("Radar_Mode")),
                 QStringLiteral("MPH"));
        QVERIFY(main->dataSources().surveyHeader->isReadOnly());
        QVERIFY(program.messenger.messages().isEmpty());
    }

    void badDatabaseIsReportedOnceAndTheWindowShown_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("unable to open");
        // The file exists and can be read, but its 4096 equal bytes form no database, so it must
        // fail for another reason than the missing one.
        QTest::newRow("not a database")
            << QByteArray(4096, '\x7f') << QStringLiteral("not a database");
    }
    // Starts the program on a folder without a usable database. The window must come up all the
    // same, with one message that names both the path and the reason.
    void badDatabaseIsReportedOnceAndTheWindowShown() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // A bare temporary folder instead of AppFolder, so that it holds just what the row puts
        // into it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vimbel.mdb"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        QVERIFY(main->isVisible());
        QCOMPARE(messenger.messages().size(), 1);
        QVERIFY2(messenger.lastText().contains(path), qPrintable(messenger.lastText()));
        QVERIFY2(messenger.lastText().contains(reason), qPrintable(messenger.lastText()));
        // Checks both rows at once: the bad file is still there, and a start without a database
        // has not created an empty one in its place.
        QCOMPARE(QFile::exists(path), !content.isEmpty());
    }

    // A database that can only be read opens for reading: the windows start
    // with one note that imports and maintenance need write access.
    void readOnlyDatabaseIsNotedOnce_data() {
        QTest::addColumn<bool>("wholeFolder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void readOnlyDatabaseIsNotedOnce() {
        QFETCH(bool, wholeFolder);
        // The read-only state is made with a mount, so the test is skipped, with the reason, where
        // private mounts are not to be had.
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        testing::AppFolder folder;
        // Declared after the folder and before the application, so the application is destroyed
        // while the mount object still exists.
        testing::Mounted mount;
        QVERIFY(mount.readOnly(wholeFolder ? folder.path() : folder.databasePath()));
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        QCOMPARE(messenger.texts().size(), 1);
        QVERIFY2(messenger.lastText().contains("can only be read") &&
                     messenger.lastText().contains("need write access"),
                 qPrintable(messenger.lastText()));
        // Reading still works behind the note: the radar modes and the survey header are open as
        // in a normal start.
        QCOMPARE(main->dataSources().radarModes->text(QStringLiteral("Radar_Mode")),
                 QStringLiteral("MPH"));
        QVERIFY(main->dataSources().surveyHeader->isOpen());
    }

    void rebuiltWindowStartsAfreshAndSharedValuesStay() {
        testing::RunningProgram program;
        MainWindow* main = program.showMainWindow(3);
        program.app->shared().reportKind = ReportKind::ReportHour;
        program.app->shared().downloadText = "raw";
        program.app->unloadMainWindow();
        QVERIFY(!program.mainWindow());
        main = program.showMainWindow();
        QCOMPARE(main->tabs()->currentIndex(), 0);
        QVERIFY(program.app->shared().reportKind == ReportKind::ReportHour);
        QCOMPARE(program.app->shared().downloadText, QByteArray("raw"));
    }

    // The expected counts are the client size divided by the tile size, rounded down, plus one.
    // For a width of 330 that is 330 / 165 + 1 = 3, for 329 it is 1 + 1 = 2, and an empty area
    // still gets one tile.
    void tilesCoverTheClientAreaAndItsFarEdges_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("two tiles wide, exactly") << QSize(330, 100) << 3 << 1;
        QTest::newRow("a little less") << QSize(329, 141) << 2 << 2;
        QTest::newRow("empty area") << QSize(0, 0) << 1 << 1;
    }
    void tilesCoverTheClientAreaAndItsFarEdges() {
        QFETCH(QSize, client);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const QList<QPoint> origins = tileOrigins(client, backgroundTexture().size());
        QCOMPARE(backgroundTexture().size(), QSize(165, 141));
        QCOMPARE(origins.size(), columns * rows);
        // The last origin is the bottom right tile. In the 330 wide row it starts at x = 330, just
        // past the last pixel, which is the far edge the test is named for.
        QCOMPARE(origins.last(), QPoint((columns - 1) * 165, (rows - 1) * 141));
    }

    // While another window has the main window disabled, the main window
    // still shows only its tiles: nothing pale at its top left, and no
    // stray window of the texture's size anywhere.
    void disabledWindowKeepsItsBackground_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("raw-file dialog") << 0 << "LoadLog"
                                         << "LoadDataFile";
        QTest::newRow("blank setup sheet preview") << 3 << "Command20"
                                                   << "VSPrint";
    }
    void disabledWindowKeepsItsBackground() {
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, window);
        testing::RunningProgram program;
        MainWindow* main = program.showMainWindow(tab);
        auto* open = main->findChild<QPushButton*>(button);
        QVERIFY(open);
        open->click();
        QVERIFY(!main->isEnabled());

        QStringList shown;
        const auto topLevels = QApplication::topLevelWidgets();
        for (const QWidget* widget : topLevels) {
            if (widget->isVisible()) {
                shown << widget->objectName();
            }
        }
        QStringList expected{QStringLiteral("Main"), window};
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);

        // The strip above the tab control shows the first tile as it is.
        const int strip = qMin(main->tabs()->y(), 141);
        if (strip <= 0) {
            QSKIP("the screen leaves no room above the tab control");
        }
        const QImage shownStrip =
            main->grab(QRect(0, 0, 165, strip)).toImage().convertToFormat(QImage::Format_RGB888);
        QCOMPARE(shownStrip, backgroundTexture().copy(0, 0, 165, strip));
    }

    void everyCloseButtonEndsTheProgram_data() {
        QTest::addColumn<QString>("button");
        for (const char* name : {"Command4", "Command5", "Command6", "Command11"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void everyCloseButtonEndsTheProgram() {
        QFETCH(QString, button);
        testing::RunningProgram program;
        MainWindow* main = program.showMainWindow();
        QSignalSpy ended(program.app.get(), &VimbelApplication::programEnded);
        auto* close = main->findChild<QPushButton*>(button);
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Close"));
        close->click();
        QCOMPARE(ended.count(), 1);
        QVERIFY(program.messenger.messages().isEmpty());
        QVERIFY(!program.mainWindow());
    }

    // The program's own run, its event loop turning: going to the database
    // dialogs and back, again and again, leaves it running; only "Close"
    // ends it. Whether a request to quit gets through depends on the order
    // in which Qt visits the windows left, so the requests are counted too.
    void onlyCloseEndsTheRunningProgram() {
        constexpr int kRoundTrips = 4;
        const QuitRequests quitRequests;
        testing::RunningProgram program;
        QSignalSpy ended(program.app.get(), &VimbelApplication::programEnded);
        int returns = 0;
        QList<Step> steps;
        for (int i = 0; i < kRoundTrips; ++i) {
            steps << [&] { return clickIn(program.mainWindow(), "DatabaseManagement"); };
            if (i % 2 == 1) {  // by way of the deletion dialog
                steps << [&] { return clickIn(program.app->maintenance()->dialog(), "cmdDelete"); };
            }
            steps << [&] {
                ++returns;
                return clickIn(program.app->maintenance()->dialog(), "cmdReturn");
            };
        }
        steps << [&] { return clickIn(program.mainWindow(), "Command11"); };
        // Still running after "Close": stop it, so that the test can fail.
        steps << [] {
            QCoreApplication::exit(3);
            return true;
        };
        const Operator operatorAtWork(steps);

        const int status = program.app->run();
        QCOMPARE(quitRequests.count(), 0);
        QCOMPARE(returns, kRoundTrips);
        QCOMPARE(status, 0);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!program.mainWindow());
        QVERIFY(program.messenger.messages().isEmpty());
    }

    // "About" on the Administration tab, in the running program: the version
    // and the folder whose vimbel.mdb is in use, for a call to support.
    void aboutNamesTheVersionAndTheDataFolder() {
        testing::RunningProgram program;
        const QList<Step> steps = {
            [&] {
                program.mainWindow()->tabs()->setCurrentIndex(3);
                return clickIn(program.mainWindow(), "About");
            },
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);
        QCOMPARE(program.messenger.messages().size(), 1);
        const Message& about = program.messenger.messages().first();
        QCOMPARE(about.title, QStringLiteral("About"));
        QVERIFY2(about.text.contains(QStringLiteral("Version 2.0.3")), qPrintable(about.text));
        QVERIFY2(about.text.contains(QDir::toNativeSeparators(program.folder.path())),
                 qPrintable(about.text));
    }

    void windowRefusesToCloseByOtherMeans() {
        testing::RunningProgram program;
        MainWindow* main = program.showMainWindow();
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
