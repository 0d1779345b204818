// The main window's frame: start-up, tabs, background tiling, rebuilding and
// the "Close" buttons.
#include "app_folder.h"
#include "application.h"
#include "main_window.h"
#include "texture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace vimbel;

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void startsWithFourTabsAndOpenSources() {
        testing::AppFolder folder;
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        QCOMPARE(main->windowTitle(), QStringLiteral("Vimbel Traffic Analysis System       "));
        QCOMPARE(app.shared().databasePath, folder.databasePath());
        QTabWidget* tabs = main->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(1), QStringLiteral("View / Print Reports"));
        QCOMPARE(tabs->currentIndex(), 0);
        for (const char* name : {"Frame1", "Frame2", "Frame4", "Frame5"}) {
            QVERIFY2(main->findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
        QVERIFY(main->dataSources().data7->isOpen());
        QCOMPARE(main->dataSources().data7->text(QStringLiteral("Radar_Mode")),
                 QStringLiteral("MPH"));
        QVERIFY(main->dataSources().data2->isReadOnly());
        QVERIFY(messenger.messages().isEmpty());
    }

    void missingDatabaseIsReportedAndTheWindowShown() {
        QTemporaryDir empty;
        RecordingMessenger messenger;
        VimbelApplication app(empty.path(), messenger);
        MainWindow* main = app.showMainWindow();
        QVERIFY(main->isVisible());
        QCOMPARE(messenger.messages().size(), 8);  // one per data source
        QVERIFY(messenger.lastText().contains(QStringLiteral("vimbel.mdb")));
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("vimbel.mdb"))));
    }

    void rebuiltWindowStartsAfreshAndSharedValuesStay() {
        testing::AppFolder folder;
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        main->tabs()->setCurrentIndex(3);
        app.shared().reportKind = 5;
        app.shared().downloadText = "raw";
        app.unloadMainWindow();
        QVERIFY(!app.mainWindow());
        main = app.showMainWindow();
        QCOMPARE(main->tabs()->currentIndex(), 0);
        QCOMPARE(app.shared().reportKind, 5);
        QCOMPARE(app.shared().downloadText, QByteArray("raw"));
    }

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
        QCOMPARE(origins.last(), QPoint((columns - 1) * 165, (rows - 1) * 141));
    }

    void everyCloseButtonEndsTheProgram_data() {
        QTest::addColumn<QString>("button");
        for (const char* name : {"Command4", "Command5", "Command6", "Command11"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void everyCloseButtonEndsTheProgram() {
        QFETCH(QString, button);
        testing::AppFolder folder;
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        QSignalSpy ended(&app, &VimbelApplication::programEnded);
        auto* close = main->findChild<QPushButton*>(button);
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Close"));
        close->click();
        QCOMPARE(ended.count(), 1);
        QVERIFY(messenger.messages().isEmpty());
        QVERIFY(!app.mainWindow());
    }

    void windowRefusesToCloseByOtherMeans() {
        testing::AppFolder folder;
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
