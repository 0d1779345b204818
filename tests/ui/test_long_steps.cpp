// A long import through the running program: its progress bar comes up
// while the windows keep working, and its "Cancel" stores nothing.
#include "app_folder.h"
#include "application.h"
#include "download_format.h"
#include "download_generator.h"
#include "finish_panel.h"
#include "import_tab.h"
#include "main_window.h"
#include "progress_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vimbel;
using namespace std::chrono_literals;

namespace {

QProgressDialog* shownProgressBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QProgressDialog*>(widget);
        if (box && box->objectName() == QLatin1String("ProgressBox") && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

qint64 storedRows(const QString& path, const char* table) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    q.step();
    return q.integer(0);
}

}  // namespace

class LongStepsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        bench::GeneratorSettings settings;
        settings.vehicles = 50000;
        settings.days = 7;
        const bench::GeneratedDownload generated = bench::generateDownload(settings);
        download_ = generated.text;
        QVERIFY(endMarkFilter(download_));
        vehicles_ = generated.readableRecords;
        // "Long" is anything here, so the bar comes up at the first report.
        ProgressBox::setShowAfter(0ms);
    }
    void cleanupTestCase() { ProgressBox::setShowAfter(1000ms); }

    void longImportShowsABarThatCancels_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("left to run") << false;
    }
    void longImportShowsABarThatCancels() {
        QFETCH(bool, cancel);
        testing::AppFolder folder;
        RecordingMessenger messenger;
        VimbelApplication app(folder.path(), messenger);
        FinishPanel* finish = app.showMainWindow()->importTab()->finishPanel();
        app.shared().downloadText = download_;
        finish->fillFromHeader(readSignHeader(download_));
        finish->show();
        finish->findChild<QLineEdit*>(QStringLiteral("Input_Location"))->setText("Elm Street");
        finish->findChild<QComboBox*>(QStringLiteral("Input_Direction"))->setCurrentIndex(0);
        finish->findChild<QComboBox*>(QStringLiteral("Input_Zone"))->setCurrentIndex(0);

        // What the operator sees while the import runs: the bar, painted
        // and answering, and its Cancel pressed when the row says so.
        bool barSeen = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            QProgressDialog* box = shownProgressBox();
            if (!box || barSeen) {
                return;
            }
            barSeen = true;
            QCOMPARE(box->labelText(), QStringLiteral("Storing the survey in the database..."));
            if (cancel) {
                auto* button = box->findChild<QPushButton*>();
                QCOMPARE(button->text(), QStringLiteral("Cancel"));
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        watcher.start(5);
        QTimer::singleShot(0, this, [finish] {
            QTest::mouseClick(finish->findChild<QPushButton*>(QStringLiteral("Process")),
                              Qt::LeftButton);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!messenger.messages().isEmpty(), 60000);

        QVERIFY(barSeen);
        QVERIFY(!shownProgressBox());
        QVERIFY(!QApplication::overrideCursor());
        const QString db = folder.databasePath();
        if (cancel) {
            QCOMPARE(messenger.texts(), QStringList{"Import cancelled: nothing was stored."});
            for (const char* table : {"Header", "Veh_Data", "Summary"}) {
                QCOMPARE(storedRows(db, table), 0);
            }
        } else {
            QCOMPARE(messenger.texts(), QStringList{QString::number(vehicles_) + " records added"});
            QCOMPARE(storedRows(db, "Veh_Data"), vehicles_);
        }
    }

  private:
    QByteArray download_;
    qint64 vehicles_ = 0;
};

QTEST_MAIN(LongStepsTest)
#include "test_long_steps.moc"
