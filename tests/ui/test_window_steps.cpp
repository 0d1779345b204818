// The windows that read a large survey keep answering while they work, and
// the progress box's "Cancel" gives them back as they were: the spot speed
// study, Compare Surveys, a site's history and the program summary, through
// the running program's own event loop, over two stored surveys of 300,000
// vehicles each at one site.
#include "download_generator.h"
#include "running_program.h"
#include "sites/sites.h"
#include "stats/spot_tables.h"
#include "stats/survey_import.h"
#include "store/maintenance_steps.h"
#include "survey/download_format.h"
#include "test_server.h"
#include "ui/compare_window.h"
#include "ui/main_window.h"
#include "ui/program_summary_window.h"
#include "ui/reports_tab.h"
#include "ui/site_history_window.h"
#include "ui/spot_study_window.h"
#include "window_base/progress_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace vimbel;
using namespace std::chrono_literals;
using vimbel::testing::RunningProgram;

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

// The download stored once under each trailer at Elm Street: the batch
// numbers of those stored.
QStringList importUnder(const QString& address, const QByteArray& download,
                        std::initializer_list<const char*> trailers) {
    const SignHeader header = readSignHeader(download);
    QStringList stored;
    for (const char* trailer : trailers) {
        ImportInputs in;
        in.batchNumber = batchNumber(header.batchDate(), QString::fromLatin1(trailer));
        in.batchDate = header.startDate();
        in.startTime = header.startTime();
        in.postedSpeed = header.postedSpeed;
        in.location = in.direction = in.zone = QStringLiteral("Elm Street");
        in.radarMode = QStringLiteral("MPH");
        if (importWithStatistics(address, in, download).outcome == ImportOutcome::Added) {
            stored << in.batchNumber;
        }
    }
    return stored;
}

// Every cell of a grid, row by row.
QStringList cellsOf(const QTableWidget* grid) {
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* item = grid->item(row, column);
            cells << (item ? item->text() : QString());
        }
    }
    return cells;
}

// Sees the progress box come up, and presses its Cancel as soon as it is
// up when asked to, however short the step.
class BoxWatcher : public QObject {
  public:
    explicit BoxWatcher(bool cancel) : cancel_(cancel) { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    bool seen = false;
    QString cancelCaption;  // of the button pressed

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QProgressDialog*>(watched);
        if (event->type() != QEvent::Show || seen || box == nullptr ||
            box->objectName() != QLatin1String("ProgressBox")) {
            return false;
        }
        seen = true;
        if (cancel_) {
            auto* button = box->findChild<QPushButton*>();
            cancelCaption = button->text();
            QMetaObject::invokeMethod(
                button, [button] { QTest::mouseClick(button, Qt::LeftButton); },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    bool cancel_;
};

// What the operator saw while a window worked.
struct Watched {
    bool barSeen = false;
    int highestBar = 0;  // of the progress box's bar
    qint64 longestGapMs = 0;  // between two ticks of a timer on the window's thread
    qint64 tookMs = 0;
};

}  // namespace

class WindowStepsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        bench::GeneratorSettings settings;
        // VIMBEL_WINDOW_STEPS_VEHICLES asks for a larger survey, to measure
        // the windows by hand in a release build.
        settings.vehicles = qEnvironmentVariableIntValue("VIMBEL_WINDOW_STEPS_VEHICLES");
        if (settings.vehicles <= 0) {
            settings.vehicles = 300000;
        }
        settings.days = settings.vehicles > 1000000 ? 30 : 7;
        QByteArray download = bench::generateDownload(settings).text;
        QVERIFY(endMarkFilter(download));
        program_ = std::make_unique<RunningProgram>();
        batches_ = importUnder(program_->folder.databasePath(), download, {"A", "B"});
        QCOMPARE(batches_.size(), 2);
        surveyDay_ = QDate::fromString(readSignHeader(download).startDate(),
                                       QStringLiteral("MM/dd/yyyy"));
        Database db = Database::open(program_->folder.databasePath());
        Site site;
        site.name = kSite;
        addSite(db, site);
        for (const QString& batch : batches_) {
            linkSurvey(db, batch, kSite);
        }
        QVERIFY(surveyDay_.isValid());
        // The bar comes up at once, so that its Cancel can be pressed.
        ProgressBox::setShowAfter(0ms);
    }
    void cleanupTestCase() {
        ProgressBox::setShowAfter(1000ms);
        program_.reset();
    }

    void init() { program_->messenger.clear(); }

    // The study shown, then asked again with other filters and cancelled:
    // the first study's figures stay, nothing is told.
    void studyAnswersAndCancelKeepsItsFigures() {
        RunningProgram& program = *program_;
        MainWindow* main = program.showMainWindow(1);
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("SelectSurvey")),
                          Qt::LeftButton);
        QVERIFY(program.pickSurvey(batches_.first()));

        SpotStudyWindow* study = nullptr;
        const Watched shown = watch([&] { study = main->reportsTab()->showSpotStudy(); }, false);
        QVERIFY(study);
        QVERIFY(shown.barSeen);
        QVERIFY2(shown.longestGapMs < 200, qPrintable(QString::number(shown.longestGapMs)));
        QVERIFY(program.messenger.messages().isEmpty());
        auto* figures = study->findChild<QTableWidget*>(QStringLiteral("StudyFigures"));
        const QStringList before = cellsOf(figures);
        QVERIFY(!before.isEmpty());
        const QString notes = study->findChild<QLabel*>(QStringLiteral("StudyNotes"))->text();

        study->findChild<QSpinBox*>(QStringLiteral("StudyMinSpeed"))->setValue(40);
        auto* show = study->findChild<QPushButton*>(QStringLiteral("StudyShow"));
        const Watched cancelled = watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, true);
        QVERIFY(cancelled.barSeen);
        QCOMPARE(cellsOf(figures), before);
        QCOMPARE(study->findChild<QLabel*>(QStringLiteral("StudyNotes"))->text(), notes);
        QVERIFY(program.messenger.messages().isEmpty());

        // Asked again and left to run, the new filters are shown; the bar
        // moved as the vehicles were read.
        const Watched ran = watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, false);
        QVERIFY(ran.highestBar > 0);
        QVERIFY(cellsOf(figures) != before);
        QVERIFY(program.messenger.messages().isEmpty());
        study->close();
    }

    // Two surveys compared, then compared again and cancelled: the table,
    // the notes and the page stay as the first comparison left them.
    void compareAnswersAndCancelKeepsItsComparison() {
        RunningProgram& program = *program_;
        MainWindow* main = program.showMainWindow(1);
        CompareWindow* compare = main->reportsTab()->showCompareSurveys();
        auto* list = compare->findChild<QListWidget*>(QStringLiteral("CompareList"));
        for (const QString& batch : batches_) {
            const QList<QListWidgetItem*> items = list->findItems(batch, Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            items.first()->setSelected(true);
        }
        auto* show = compare->findChild<QPushButton*>(QStringLiteral("CompareShow"));
        const Watched shown = watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, false);
        QVERIFY(shown.barSeen);
        QVERIFY2(shown.longestGapMs < 200, qPrintable(QString::number(shown.longestGapMs)));
        QVERIFY2(program.messenger.messages().isEmpty(), qPrintable(program.messenger.lastText()));
        auto* table = compare->findChild<QTableWidget*>(QStringLiteral("CompareTable"));
        const QStringList before = cellsOf(table);
        QVERIFY(!before.isEmpty());
        const int pages = compare->document().pageCount();
        QVERIFY(pages > 0);

        const Watched cancelled = watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, true);
        QVERIFY(cancelled.barSeen);
        QCOMPARE(cellsOf(table), before);
        QCOMPARE(compare->document().pageCount(), pages);
        QVERIFY(program.messenger.messages().isEmpty());
        // The page of the first comparison can still be saved.
        const QString pdf = program.folder.path() + QStringLiteral("/compared.pdf");
        QVERIFY(compare->saveAsPdf(pdf));
        compare->close();
    }

    // The site's history shown, then its first and latest compared; each
    // asked again and cancelled leaves what was shown.
    void siteHistoryAnswersAndCancelKeepsIt() {
        RunningProgram& program = *program_;
        MainWindow* main = program.showMainWindow(1);
        SiteHistoryWindow* history = nullptr;
        watch([&] { history = main->reportsTab()->showSiteHistory(); }, false);
        QVERIFY(history);
        auto* site = history->findChild<QComboBox*>(QStringLiteral("HistorySite"));
        site->setCurrentIndex(site->findText(kSite));
        auto* show = history->findChild<QPushButton*>(QStringLiteral("HistoryShow"));
        const Watched shown = watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, false);
        QVERIFY(shown.barSeen);
        QVERIFY(shown.highestBar > 0);  // the first of the two surveys studied
        QVERIFY2(shown.longestGapMs < 200, qPrintable(QString::number(shown.longestGapMs)));
        auto* compare = history->findChild<QPushButton*>(QStringLiteral("HistoryFirstLatest"));
        const Watched compared =
            watch([compare] { QTest::mouseClick(compare, Qt::LeftButton); }, false);
        QVERIFY(compared.barSeen);
        QVERIFY2(compared.longestGapMs < 200, qPrintable(QString::number(compared.longestGapMs)));
        QVERIFY2(program.messenger.messages().isEmpty(), qPrintable(program.messenger.lastText()));
        auto* table = history->findChild<QTableWidget*>(QStringLiteral("HistoryTable"));
        auto* comparison = history->findChild<QTableWidget*>(QStringLiteral("HistoryComparison"));
        const QStringList before = cellsOf(table);
        const QStringList comparedBefore = cellsOf(comparison);
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(history->comparison().has_value());

        QVERIFY(watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, true).barSeen);
        QVERIFY(watch([compare] { QTest::mouseClick(compare, Qt::LeftButton); }, true).barSeen);
        QCOMPARE(cellsOf(table), before);
        QCOMPARE(cellsOf(comparison), comparedBefore);
        QVERIFY(history->history().has_value());
        QVERIFY(history->comparison().has_value());
        QVERIFY(program.messenger.messages().isEmpty());
        history->close();
    }

    // The program summary of the surveys' week shown, then asked again and
    // cancelled: the table and totals stay.
    void programSummaryAnswersAndCancelKeepsIt() {
        RunningProgram& program = *program_;
        MainWindow* main = program.showMainWindow(1);
        ProgramSummaryWindow* summary = main->reportsTab()->showProgramSummary();
        summary->findChild<QDateEdit*>(QStringLiteral("ProgramFrom"))->setDate(surveyDay_);
        summary->findChild<QDateEdit*>(QStringLiteral("ProgramTo"))->setDate(surveyDay_.addDays(7));
        auto* show = summary->findChild<QPushButton*>(QStringLiteral("ProgramShow"));
        const Watched shown = watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, false);
        QVERIFY(shown.barSeen);
        QVERIFY2(shown.longestGapMs < 200, qPrintable(QString::number(shown.longestGapMs)));
        QVERIFY2(program.messenger.messages().isEmpty(), qPrintable(program.messenger.lastText()));
        auto* table = summary->findChild<QTableWidget*>(QStringLiteral("ProgramTable"));
        const QStringList before = cellsOf(table);
        QCOMPARE(table->rowCount(), 2);
        const QString totals = summary->findChild<QLabel*>(QStringLiteral("ProgramTotals"))->text();

        QVERIFY(watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, true).barSeen);
        QCOMPARE(cellsOf(table), before);
        QCOMPARE(summary->findChild<QLabel*>(QStringLiteral("ProgramTotals"))->text(), totals);
        QVERIFY(summary->summary().has_value());
        QVERIFY(program.messenger.messages().isEmpty());
        summary->close();
    }

    // Surveys gone from the database after the list was read, while they
    // are read side by side: the one told is the first of them in the list,
    // as when they were read one after another.
    void compareTellsTheFirstSurveyGone() {
        RunningProgram& program = *program_;
        bench::GeneratorSettings settings;
        settings.vehicles = 200;
        settings.days = 1;
        QByteArray small = bench::generateDownload(settings).text;
        QVERIFY(endMarkFilter(small));
        const QStringList gone = importUnder(program.folder.databasePath(), small, {"C", "D"});
        QCOMPARE(gone.size(), 2);
        MainWindow* main = program.showMainWindow(1);
        CompareWindow* compare = main->reportsTab()->showCompareSurveys();
        auto* list = compare->findChild<QListWidget*>(QStringLiteral("CompareList"));
        list->clearSelection();
        for (const QString& batch : QStringList{batches_.first()} + gone) {
            const QList<QListWidgetItem*> items = list->findItems(batch, Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            items.first()->setSelected(true);
        }
        QString first;
        for (int i = 0; i < list->count() && first.isEmpty(); ++i) {
            if (gone.contains(list->item(i)->text())) {
                first = list->item(i)->text();
            }
        }
        {
            Database db = Database::open(program.folder.databasePath());
            for (const QString& batch : gone) {
                deleteSurvey(db, batch);
            }
        }
        auto* show = compare->findChild<QPushButton*>(QStringLiteral("CompareShow"));
        watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, false);
        QCOMPARE(program.messenger.texts(),
                 QStringList{QStringLiteral("The surveys could not be compared.\nNo survey is "
                                            "stored as %1.")
                                 .arg(first)});
        compare->close();
    }

    // On the agency's server each step reads on a connection of its own:
    // the study comes out as the store works it out, a cancelled one leaves
    // the figures shown, and the comparison is made.
    void theServerIsReadOnConnectionsOfTheirOwn() {
        testing::TestServer server;
        // VIMBEL_WINDOW_STEPS_SERVER names an empty survey database on a
        // server of one's own (one far away, or behind bench/latency_proxy),
        // to measure the windows by hand with the larger survey.
        const QString own = qEnvironmentVariable("VIMBEL_WINDOW_STEPS_SERVER");
        if (own.isEmpty() && !server.available()) {
            QSKIP(qPrintable(server.whyNot()));
        }
        const QString address = own.isEmpty() ? server.surveyDatabase() : own;
        bench::GeneratorSettings settings;
        // Enough vehicles that the study on the server outlasts the window's
        // first look at it, which puts the progress box up.
        settings.vehicles = own.isEmpty() ? 100000 : qMax(100000, qEnvironmentVariableIntValue(
                                                                      "VIMBEL_WINDOW_STEPS_VEHICLES"));
        settings.days = settings.vehicles > 1000000 ? 30 : 3;
        QByteArray download = bench::generateDownload(settings).text;
        QVERIFY(endMarkFilter(download));
        const QStringList batches = importUnder(address, download, {"A", "B"});
        QCOMPARE(batches.size(), 2);
        const QStringList expected = [&] {
            const Database db = Database::open(address);
            return studyFiguresTable(computeSpotSpeedStudy(db, batches.first())).rows.front();
        }();

        RunningProgram program;
        program.app->useDatabase(address);
        MainWindow* main = program.showMainWindow(1);
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("SelectSurvey")),
                          Qt::LeftButton);
        QVERIFY(program.pickSurvey(batches.first()));
        SpotStudyWindow* study = nullptr;
        QVERIFY(watch([&] { study = main->reportsTab()->showSpotStudy(); }, false).barSeen);
        QVERIFY2(program.messenger.messages().isEmpty(), qPrintable(program.messenger.lastText()));
        auto* figures = study->findChild<QTableWidget*>(QStringLiteral("StudyFigures"));
        const QStringList shown = cellsOf(figures);
        QCOMPARE(shown.mid(0, expected.size()), expected);
        auto* showStudy = study->findChild<QPushButton*>(QStringLiteral("StudyShow"));
        QVERIFY(watch([showStudy] { QTest::mouseClick(showStudy, Qt::LeftButton); }, true).barSeen);
        QCOMPARE(cellsOf(figures), shown);

        CompareWindow* compare = main->reportsTab()->showCompareSurveys();
        auto* list = compare->findChild<QListWidget*>(QStringLiteral("CompareList"));
        for (const QString& batch : batches) {
            const QList<QListWidgetItem*> items = list->findItems(batch, Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            items.first()->setSelected(true);
        }
        auto* show = compare->findChild<QPushButton*>(QStringLiteral("CompareShow"));
        QVERIFY(watch([show] { QTest::mouseClick(show, Qt::LeftButton); }, false).barSeen);
        QVERIFY2(program.messenger.messages().isEmpty(), qPrintable(program.messenger.lastText()));
        QVERIFY(compare->document().pageCount() > 0);
        program.app.reset();
    }

  private:
    // Starts what start does from the program's own event loop and waits
    // for it to end, a timer on the window's thread ticking meanwhile; the
    // progress box's Cancel pressed as soon as it is up when cancel is set.
    Watched watch(const std::function<void()>& start, bool cancel) {
        Watched seen;
        const BoxWatcher boxes(cancel);
        QElapsedTimer sinceTick;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            seen.longestGapMs = std::max(seen.longestGapMs, sinceTick.restart());
            if (QProgressDialog* box = shownProgressBox()) {
                seen.highestBar = std::max(seen.highestBar, box->value());
            }
        });
        bool ended = false;
        QElapsedTimer took;
        QTimer::singleShot(0, this, [&] {
            took.start();
            sinceTick.start();
            ticker.start(5);
            start();
            seen.tookMs = took.elapsed();
            ticker.stop();
            ended = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(ended, 120000); }();
        [&] {
            QVERIFY(!shownProgressBox());
            QVERIFY(!QApplication::overrideCursor());
            if (cancel && boxes.seen) {
                QCOMPARE(boxes.cancelCaption, QStringLiteral("Cancel"));
            }
        }();
        seen.barSeen = boxes.seen;
        qInfo("%s in %lld ms, the window's thread at most %lld ms without a tick",
              cancel ? "cancelled" : "ran", seen.tookMs, seen.longestGapMs);
        return seen;
    }

    const QString kSite = QStringLiteral("Elm Street at Oak");
    std::unique_ptr<RunningProgram> program_;
    QStringList batches_;
    QDate surveyDay_;
};

QTEST_MAIN(WindowStepsTest)

#include "test_window_steps.moc"
