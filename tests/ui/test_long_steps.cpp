// Long steps through the running program: an import's progress bar comes up
// while the windows keep working, and its "Cancel" stores nothing; a long
// report's bar cancels the pages, and the preview says so; a long report
// saved from the preview keeps every page.
#include "download_generator.h"
#include "preview/print_preview_window.h"
#include "running_program.h"
#include "stats/survey_import.h"
#include "survey/download_format.h"
#include "ui/application.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"
#include "window_base/progress_box.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace vimbel;
using namespace std::chrono_literals;

namespace {

// Takes the box by object name as well as by type, so another progress dialog is not mistaken for
// it, and skips one that exists but is hidden. Null therefore means that no bar is on screen,
// which the tests also use to check that a bar has gone.
QProgressDialog* shownProgressBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QProgressDialog*>(widget);
        if (box && box->objectName() == QLatin1String("ProgressBox") && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Counts through a connection of its own, so the result is what the file holds and not what the
// program believes it stored. The table name is put into the SQL text because a name cannot be
// bound as a parameter. A count(*) gives one row even for an empty table, so the outcome of step()
// is not looked at.
qint64 storedRows(const QString& path, const char* table) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    q.step();
    return q.integer(0);
}

}  // namespace

// Each test starts a timer that looks for the bar, posts the click that begins the long step, then
// waits for its end. The timer can only tick during the step if the step lets events through, so a
// bar seen by it also shows that the windows still answer.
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
        // The generator's count of readable records, not the 50000 vehicles asked for, is what the
        // import is later measured against.
        vehicles_ = generated.readableRecords;
        // A month of 15-minute bins: a report of some hundred pages.
        settings.days = 30;
        // Only the number of days changes; the vehicles stay at 50000. Thirty days of 96 quarter
        // hours make 2880 bins.
        month_ = bench::generateDownload(settings).text;
        QVERIFY(endMarkFilter(month_));
        // "Long" is anything here, so the bar comes up at the first report.
        ProgressBox::setShowAfter(0ms);
    }
    // The delay is a static setting that outlives the tests' own objects, so it is set back to one
    // second at the end.
    void cleanupTestCase() { ProgressBox::setShowAfter(1000ms); }

    void longImportShowsABarThatCancels_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("left to run") << false;
    }
    void longImportShowsABarThatCancels() {
        QFETCH(bool, cancel);
        testing::RunningProgram program;
        FinishPanel* finish = program.showMainWindow()->importTab()->finishPanel();
        // The download goes straight into the shared values and the panel is filled from the same
        // text, so the test starts at the last step of an import.
        program.app->shared().downloadText = download_;
        finish->fillFromHeader(readSignHeader(download_));
        finish->show();
        finish->findChild<QLineEdit*>(QStringLiteral("Input_Location"))->setText("Elm Street");
        finish->findChild<QComboBox*>(QStringLiteral("Input_Direction"))->setCurrentIndex(0);
        finish->findChild<QComboBox*>(QStringLiteral("Input_Zone"))->setCurrentIndex(0);

        // What the operator sees while the import runs: the bar, painted
        // and answering, and its Cancel pressed when the row says so.
        bool barSeen = false;
        // Declared after barSeen, so it is destroyed first and its slot cannot run on a variable
        // that has gone.
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            QProgressDialog* box = shownProgressBox();
            if (!box || barSeen) {
                return;
            }
            // Set before the click, so that a tick arriving while the click is handled does not
            // press the button again.
            barSeen = true;
            // A failed comparison here leaves only the lambda; the test is still marked as failed,
            // but its body runs on.
            QCOMPARE(box->labelText(), QStringLiteral("Storing the survey in the database..."));
            if (cancel) {
                auto* button = box->findChild<QPushButton*>();
                QCOMPARE(button->text(), QStringLiteral("Cancel"));
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        watcher.start(5);
        // Posted rather than called, so the click happens inside the event loop of the wait below.
        QTimer::singleShot(0, this, [finish] {
            QTest::mouseClick(finish->findChild<QPushButton*>(QStringLiteral("Process")),
                              Qt::LeftButton);
        });
        // Both rows end with a message, so the first one marks the end of the step whether it was
        // cancelled or not.
        QTRY_VERIFY_WITH_TIMEOUT(!program.messenger.messages().isEmpty(), 60000);

        QVERIFY(barSeen);
        QVERIFY(!shownProgressBox());
        QVERIFY(!QApplication::overrideCursor());
        const QString db = program.folder.databasePath();
        // Comparing the whole list also proves that there was just one message. After a cancel all
        // three tables must be empty, so a partly stored survey fails the test.
        if (cancel) {
            QCOMPARE(program.messenger.texts(),
                     QStringList{"Import cancelled: nothing was stored."});
            for (const char* table : {"Header", "Veh_Data", "Summary"}) {
                QCOMPARE(storedRows(db, table), 0);
            }
        } else {
            QCOMPARE(program.messenger.texts(),
                     QStringList{QString::number(vehicles_) + " records added"});
            QCOMPARE(storedRows(db, "Veh_Data"), vehicles_);
        }
    }

    void longReportShowsABarThatCancels() {
        testing::RunningProgram program;
        MainWindow* main = nullptr;
        chooseTheMonthsFlowReport(program, main);
        // A failed check inside the helper returns only from the helper, leaving this pointer
        // null; the test has to stop here itself.
        QVERIFY(main);

        // The table's bar is left to run; the pages' bar is cancelled.
        QStringList barsSeen;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            QProgressDialog* box = shownProgressBox();
            // Two bars come up one after the other, told apart by their label; each label is
            // handled once.
            if (!box || barsSeen.contains(box->labelText())) {
                return;
            }
            barsSeen << box->labelText();
            if (box->labelText() == QLatin1String("Laying out the report...")) {
                QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        watcher.start(5);
        QTimer::singleShot(0, this, [main] {
            QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("PrintReport")),
                              Qt::LeftButton);
        });
        // Having no bar on screen is not enough, since that is also true before the first bar and
        // may be true between the two. The pages' bar must have been seen first.
        QTRY_VERIFY_WITH_TIMEOUT(
            program.app->preview() && program.app->preview()->isVisible() &&
                barsSeen.contains(QStringLiteral("Laying out the report...")) &&
                !shownProgressBox(),
            60000);
        // Coming back to the preview from its bar builds nothing again.
        QTest::qWait(200);
        const Document& pages = program.app->preview()->document();
        // The cancelled report is a single page carrying the note, and no message box appears,
        // unlike a cancelled import.
        QCOMPARE(pages.pageCount(), 1);
        QVERIFY(findText(pages, QStringLiteral("Report cancelled: no pages were laid out."))
                    .has_value());
        QVERIFY(barsSeen.contains(QStringLiteral("Building the traffic flow table...")));
        QVERIFY(program.messenger.messages().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A month's 15-minute report, a hundred pages, saved from the preview
    // of the running program: the file holds every page the preview shows,
    // in order.
    void aMonthsReportIsSavedWholeFromThePreview() {
        testing::RunningProgram program;
        MainWindow* main = nullptr;
        chooseTheMonthsFlowReport(program, main);
        QVERIFY(main);
        QTimer::singleShot(0, this, [main] {
            QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("PrintReport")),
                              Qt::LeftButton);
        });
        // More than 50 pages tells the finished report from a preview holding only a note.
        QTRY_VERIFY_WITH_TIMEOUT(program.app->preview() && program.app->preview()->isVisible() &&
                                     program.app->preview()->document().pageCount() > 50 &&
                                     !shownProgressBox(),
                                 60000);
        const int pages = program.app->preview()->document().pageCount();
        const QString path = program.folder.path() + QStringLiteral("/month.pdf");
        // Must come before the click, which is what starts the saving.
        program.app->preview()->setNextPdfPath(path);
        QTest::mouseClick(
            program.app->preview()->findChild<QPushButton*>(QStringLiteral("SavePdf")),
            Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 30000);
        QProcess info;
        // Needs the pdfinfo tool on the search path; if it cannot start, the wait returns false
        // and the test fails.
        info.start(QStringLiteral("pdfinfo"), {path});
        QVERIFY(info.waitForFinished(30000));
        // The line end in the pattern keeps a count of 12 from matching "120".
        QVERIFY2(QString::fromUtf8(info.readAllStandardOutput())
                     .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(QString::number(pages)));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        // pdftotext puts a form feed after each page, so the split leaves an empty piece at the
        // end and the list may be longer than the page count.
        const QStringList sheets = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        QVERIFY(sheets.size() >= pages);
        // First, middle and last page: with 101 pages these are 1, 50 and 101, found at indexes 0,
        // 49 and 100. The word boundaries keep "page1" from matching "page10".
        for (const int page : {1, pages / 2, pages}) {
            QVERIFY2(sheets[page - 1].contains(
                         QRegularExpression(QStringLiteral("\\bpage%1\\b").arg(page))),
                     qPrintable(sheets[page - 1].right(200)));
        }
        QVERIFY(program.messenger.messages().isEmpty());
    }

  private:
    // Imports the month's survey, starts the program's main window on it,
    // selects it on tab 2 and chooses its 15-minute report there.
    void chooseTheMonthsFlowReport(const testing::RunningProgram& program, MainWindow*& shown) {
        ImportInputs in;
        const SignHeader header = readSignHeader(month_);
        // The same number later finds the survey's row in the list.
        in.batchNumber = batchNumber(header.batchDate(), QStringLiteral("A"));
        in.batchDate = header.startDate();
        in.startTime = header.startTime();
        in.postedSpeed = header.postedSpeed;
        in.location = in.direction = in.zone = QStringLiteral("Elm Street");
        in.radarMode = QStringLiteral("MPH");
        QCOMPARE(importWithStatistics(program.folder.databasePath(), in, month_).outcome,
                 ImportOutcome::Added);
        MainWindow* main = program.showMainWindow(1);
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("SelectSurvey")),
                          Qt::LeftButton);
        auto* list = main->findChild<QListWidget*>(QStringLiteral("Batch_List"));
        const auto items = list->findItems(in.batchNumber, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        // An item view takes its mouse events on the viewport, and visualItemRect() is given in
        // the viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        main->findChild<QComboBox*>(QStringLiteral("Print_choice"))
            ->setCurrentText(QStringLiteral("15 Minute Traffic Flow"));
        // Assigned last, so a caller that gets a window knows that every check above passed.
        shown = main;
    }

    // Both downloads are made once in initTestCase() and only read afterwards, so the tests do not
    // depend on their order.
    QByteArray download_;
    QByteArray month_;
    qint64 vehicles_ = 0;
};

QTEST_MAIN(LongStepsTest)
#include "test_long_steps.moc"
