// The Site History and Program Summary windows as the operator uses them,
// on two small surveys stored through the finish panel and linked to one
// site: survey_example.svy (2003-03-14, ten vehicles) and survey_small.svy
// (2003-06-21, eleven vehicles), the first one's posted limit set to 25 so
// that the two differ. A second site keeps no survey.
#include "operator_steps.h"
#include "pdf_text.h"
#include "running_program.h"
#include "sites/site_figures.h"
#include "sites/sites.h"
#include "stats/spot_tables.h"
#include "store/database.h"
#include "ui/program_summary_window.h"
#include "ui/reports_tab.h"
#include "ui/site_history_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::RunningProgram;
using vimbel::testing::Step;

namespace {

// A name a folder would read as more than a name, with letters beyond ASCII.
const QString kSite = QStringLiteral("Maple Avenue / Ørsted Weg");
// Its name sorts before "Maple Avenue", so a list ordered purely by name would put it first. That
// lets the history test tell such an order from one that starts with the picked survey's site.
const QString kEmptySite = QStringLiteral("Alder Court");

// Looks a control up by object name and type together, searching nested children too, so a right
// name on a control of another type counts as missing. It never returns null, and callers use the
// result unchecked.
template <typename T>
T* in(const QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        // Ends the whole test program rather than one test. QVERIFY is no use here because it
        // leaves the function with a bare return, and this one must return a pointer.
        qFatal("no control %s", name);
    }
    return found;
}

// Gives exactly one text per column, so a position in the list is the column number. A cell
// without an item adds an empty text instead of shifting the later columns, on which the fixed
// indexes in the tests rely.
QStringList rowTexts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(row, c);
        texts << (item != nullptr ? item->text() : QString());
    }
    return texts;
}

// Margin 0 counts the vehicles over the limit itself, higher indexes use the study's further
// margins. The small survey with 6 of 11 over gives 54.545 and so "54.5". The study must hold
// vehicles, since its "all" part is read without a check.
QString share(const SpotSpeedStudy& study, size_t margin) {
    return decimalText(study.all->overLimit[margin].percent, 1);
}

}  // namespace

// Qt Test calls init and cleanup around each test function, and around each data row of one, so
// the rows share no program, messages or window state.
class SiteWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    // The order matters: the surveys must be stored before their header can be changed, and both
    // surveys and sites must exist before they are linked. The windows are opened later, by the
    // tests, and so find all of this in place.
    void init() {
        program_ = std::make_unique<RunningProgram>();
        program_->showMainWindow();
        first_ = program_->survey("survey_example.svy");
        latest_ = program_->survey("survey_small.svy");
        // The tests tell the two surveys apart by batch number alone, so an empty or repeated one
        // would make their comparisons meaningless.
        QVERIFY(!first_.isEmpty() && !latest_.isEmpty() && first_ != latest_);
        Database db = database();
        // The limit is stored as three-digit text. Lowering it does two jobs: it makes the limits
        // differ, which the comparison warns about, and it puts the first survey above the latest
        // in the program summary's ranking.
        Statement limit(db, QStringLiteral(
                                "UPDATE Header SET Violation_Alert = '025' WHERE Batch_Number = ?"));
        limit.bind(1, first_);
        limit.run();
        Site site;
        site.name = kSite;
        site.street = QStringLiteral("Maple Avenue");
        addSite(db, site);
        site = Site();
        site.name = kEmptySite;
        addSite(db, site);
        linkSurvey(db, first_, kSite);
        linkSurvey(db, latest_, kSite);
        // Drops whatever was told during the setup, so that a test expecting an empty list of
        // messages judges only its own actions.
        program_->messenger.clear();
    }
    void cleanup() { program_.reset(); }

    // From tab 2 with the later survey picked: the window opens on its site
    // (listed first, before the site that comes first by name), each row
    // its survey's study; first against latest warns of their limits.
    void historyOpensOnThePickedSurveysSite() {
        RunningProgram& program = *program_;
        SiteHistoryWindow* history = nullptr;
        QStringList sites;
        QList<QStringList> rows;
        QString warnings;
        QString notes;
        // The steps run inside the program's event loop and fill the locals above by reference.
        // They only collect, and the checks follow after the loop, because a failing QCOMPARE
        // could not return from a lambda that yields bool.
        const QList<Step> steps{
            [&] {
                // Tabs count from 0, so index 1 is tab 2.
                program.mainWindow()->tabs()->setCurrentIndex(1);
                return clickIn(program.mainWindow(), "SelectSurvey");
            },
            [&] { return program.pickSurvey(latest_); },
            [&] { return clickIn(program.mainWindow(), "SiteHistoryButton"); },
            [&] {
                history = program.mainWindow()->findChild<SiteHistoryWindow*>();
                if (history == nullptr || !history->isVisible()) {
                    return false;
                }
                auto* site = in<QComboBox>(history, "HistorySite");
                for (int i = 0; i < site->count(); ++i) {
                    sites << site->itemText(i);
                }
                auto* table = in<QTableWidget>(history, "HistoryTable");
                // The rows are copied as text before the comparison is asked for, so they show the
                // table as the window opened with it.
                for (int r = 0; r < table->rowCount(); ++r) {
                    rows << rowTexts(table, r);
                }
                return clickIn(history, "HistoryFirstLatest");
            },
            [&] {
                warnings = in<QLabel>(history, "HistoryWarnings")->text();
                notes = in<QLabel>(history, "HistoryComparisonNotes")->text();
                // Ends the event loop that the run below is waiting in; the 0 is the value
                // compared there.
                QCoreApplication::exit(0);
                return true;
            },
        };
        {
            // Must exist before the run, which blocks until the last step exits. The block ends
            // its life before the results are examined.
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        QCOMPARE(sites, QStringList({kSite, kEmptySite}));
        QCOMPARE(rows.size(), 2);
        const Database db = database();
        const QStringList batches{first_, latest_};
        for (int i = 0; i < 2; ++i) {
            // The expected figures are computed afresh from the stored survey, so this checks that
            // the window agrees with the study, while the hand-worked figures below check the
            // study itself.
            const SpotSpeedStudy study = computeSpotSpeedStudy(db, batches[i]);
            QVERIFY(!study.empty());
            const QStringList& row = rows[i];
            QCOMPARE(row.value(0), batches[i]);
            QCOMPARE(row.value(1), study.days.front().date.toString(Qt::ISODate));
            QCOMPARE(row.value(5), decimalText(study.all->mean, 1));
            QCOMPARE(row.value(6), decimalText(study.all->p85, 1));
            QCOMPARE(row.value(7), share(study, 0));
            QCOMPARE(row.value(8), share(study, 2));
        }
        // The small survey as worked by hand: mean 37.9, 85th percentile
        // 45.5, 6 of 11 over 35.
        QCOMPARE(rows[1].mid(5, 3), QStringList({"37.9", "45.5", "54.5"}));
        QVERIFY2(warnings.contains(QStringLiteral("Different posted limits")), qPrintable(warnings));
        QVERIFY2(notes.contains(QStringLiteral("25")), qPrintable(notes));
        // The differing limits are a warning inside the window and must not also reach the
        // operator as a message.
        QCOMPARE(program.messenger.texts(), QStringList());
    }

    // The last survey over before the treatment date against the first
    // from it on; a date with no survey on one side is refused with the
    // reason and shows no comparison.
    void beforeAndAfterATreatmentDate_data() {
        QTest::addColumn<QDate>("treatment");
        QTest::addColumn<bool>("compared");
        QTest::addColumn<QString>("told");
        QTest::newRow("between them") << QDate(2003, 5, 1) << true << QString();
        // The boundary case: a survey starting on the treatment date itself belongs to the after
        // side. Were it counted as before, no survey would be left for the other side and the
        // comparison would be refused.
        QTest::newRow("the latest's first day") << QDate(2003, 6, 21) << true << QString();
        // Both surveys start after this date, so the before side is the empty one; the next row
        // empties the after side instead.
        QTest::newRow("before both")
            << QDate(2003, 1, 1) << false
            << QStringLiteral("The site \"%1\" has no survey with vehicles finished before "
                              "2003-01-01")
                   .arg(kSite);
        QTest::newRow("after both")
            << QDate(2004, 1, 1) << false
            << QStringLiteral("The site \"%1\" has no survey with vehicles started on "
                              "2004-01-01 or later")
                   .arg(kSite);
    }
    void beforeAndAfterATreatmentDate() {
        QFETCH(QDate, treatment);
        QFETCH(bool, compared);
        QFETCH(QString, told);
        SiteHistoryWindow* history = program_->mainWindow()->reportsTab()->showSiteHistory();
        auto* site = in<QComboBox>(history, "HistorySite");
        // Picked by name because no survey was chosen on the main window here, so the test does
        // not depend on which site the window starts with.
        site->setCurrentIndex(site->findText(kSite));
        in<QDateEdit>(history, "HistoryTreatment")->setDate(treatment);
        // The click is delivered before this call returns, so the outcome can be read on the next
        // lines without running the event loop.
        QTest::mouseClick(in<QPushButton>(history, "HistoryBeforeAfter"), Qt::LeftButton);
        auto* grid = in<QTableWidget>(history, "HistoryComparison");
        // A refusal must leave all three traces: the message, no stored comparison and an empty
        // grid. The return is needed because the checks below read the comparison's contents.
        if (!compared) {
            QCOMPARE(program_->messenger.lastText(), told);
            QVERIFY(!history->comparison().has_value());
            QCOMPARE(grid->rowCount(), 0);
            return;
        }
        QCOMPARE(program_->messenger.texts(), QStringList());
        QVERIFY(history->comparison().has_value());
        const std::vector<SpotSpeedStudy>& studies = history->comparison()->studies;
        QCOMPARE(studies.size(), size_t(2));
        // The before survey comes first and the after survey second, whatever date between them
        // was chosen.
        QCOMPARE(studies[0].batchNumber, first_);
        QCOMPARE(studies[1].batchNumber, latest_);
        QVERIFY(grid->rowCount() > 0);
        // Asks whether the label would show along with its window, so the answer does not depend
        // on the window being on screen.
        QVERIFY(in<QLabel>(history, "HistoryWarnings")->isVisibleTo(history));
    }

    // The site's table saved where the operator says, under a name with
    // spaces and letters beyond ASCII; the name offered is the site's with
    // its slash made harmless.
    void historySavedAsCsv() {
        SiteHistoryWindow* history = program_->mainWindow()->reportsTab()->showSiteHistory();
        auto* site = in<QComboBox>(history, "HistorySite");
        site->setCurrentIndex(site->findText(kSite));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Verlauf für Maple.csv"));
        QString offered;
        // Stands in for the file dialog, which would wait for an operator. It notes the suggested
        // name and answers with the test's own path; it refers to locals, so it serves only clicks
        // made within this test.
        history->setFileChooser([&](QWidget*, const QString&, const QString& suggested) {
            offered = suggested;
            return path;
        });
        QTest::mouseClick(in<QPushButton>(history, "HistoryExportCsv"), Qt::LeftButton);
        // Only the slash changes, to an underscore, while the spaces and the Ø stay. The folder
        // part is left out of the comparison.
        QCOMPARE(QFileInfo(offered).fileName(),
                 QStringLiteral("Maple Avenue _ Ørsted Weg history.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Accepts either line ending and drops the empty piece after the last one, leaving the
        // heading and one line for each of the two surveys.
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                    Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].contains(QStringLiteral("85th percentile")), qPrintable(lines[0]));
        QVERIFY(lines[1].startsWith(first_));
        QVERIFY(lines[2].startsWith(latest_));
    }

    // The surveys of a period ranked by their share over the limit, the
    // highest first, with the totals; a period or a site choice leaving a
    // survey out.
    void programSummaryRanksThePeriodsSurveys_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("surveys");  // "first", "latest" in their rank
        // No checked site means no restriction by site, not an empty choice.
        QTest::newRow("the year, every survey")
            << QDate(2003, 1, 1) << QStringList() << QStringList({"first", "latest"});
        QTest::newRow("from June") << QDate(2003, 6, 1) << QStringList()
                                   << QStringList({"latest"});
        QTest::newRow("the site") << QDate(2003, 1, 1) << QStringList({kSite})
                                  << QStringList({"first", "latest"});
        QTest::newRow("a site with no survey")
            << QDate(2003, 1, 1) << QStringList({kEmptySite}) << QStringList();
    }
    void programSummaryRanksThePeriodsSurveys() {
        QFETCH(QDate, from);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, surveys);
        ProgramSummaryWindow* window = program_->mainWindow()->reportsTab()->showProgramSummary();
        in<QDateEdit>(window, "ProgramFrom")->setDate(from);
        in<QDateEdit>(window, "ProgramTo")->setDate(QDate(2003, 12, 31));
        auto* sites = in<QListWidget>(window, "ProgramSites");
        QCOMPARE(sites->count(), 2);
        // Sets every box both ways, so the choice does not rest on how the window first shows
        // them.
        for (int i = 0; i < sites->count(); ++i) {
            sites->item(i)->setCheckState(checked.contains(sites->item(i)->text()) ? Qt::Checked
                                                                                   : Qt::Unchecked);
        }
        QTest::mouseClick(in<QPushButton>(window, "ProgramShow"), Qt::LeftButton);
        QCOMPARE(program_->messenger.texts(), QStringList());

        const Database db = database();
        QStringList expected;
        qint64 vehicles = 0;
        qint64 over = 0;
        for (const QString& which : surveys) {
            const QString batch = which == QLatin1String("first") ? first_ : latest_;
            const SpotSpeedStudy study = computeSpotSpeedStudy(db, batch);
            // Joins batch number and share, so one list comparison covers the rank order and the
            // share column together.
            expected << batch + u' ' + share(study, 0);
            // The totals add up vehicles and do not average the surveys' shares. For "from June"
            // only the small survey counts: 11 vehicles, 6 over, hence "(54.5 %)".
            vehicles += study.all->count;
            over += study.all->overLimit[0].count;
        }
        auto* table = in<QTableWidget>(window, "ProgramTable");
        QStringList shown;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QStringList row = rowTexts(table, r);
            QCOMPARE(row.value(0), QString::number(r + 1));
            QCOMPARE(row.value(1), kSite);
            shown << row.value(2) + u' ' + row.value(9);
        }
        QCOMPARE(shown, expected);
        const QString totals = in<QLabel>(window, "ProgramTotals")->text();
        // With no vehicles the share is left off, which also avoids dividing by zero. The 100.0
        // comes first so that the division is not done in integers. From here on the name hides
        // the function of the same name.
        const QString share =
            vehicles > 0 ? QStringLiteral(" (%1 %)").arg(decimalText(100.0 * over / vehicles, 1))
                         : QString();
        // The share goes in last, so its own percent sign is never searched for a further place
        // marker.
        QCOMPARE(totals, QStringLiteral("Totals: %1 site(s), %2 survey(s), %3 vehicles, %4 over "
                                        "the limit%5")
                             .arg(surveys.isEmpty() ? 0 : 1)
                             .arg(surveys.size())
                             .arg(vehicles)
                             .arg(over)
                             .arg(share));
    }

    // A period that ends before it starts is told, and nothing is shown.
    void programPeriodBackwardsIsRefused() {
        ProgramSummaryWindow* window = program_->mainWindow()->reportsTab()->showProgramSummary();
        in<QDateEdit>(window, "ProgramFrom")->setDate(QDate(2003, 12, 31));
        in<QDateEdit>(window, "ProgramTo")->setDate(QDate(2003, 1, 1));
        QTest::mouseClick(in<QPushButton>(window, "ProgramShow"), Qt::LeftButton);
        QVERIFY2(program_->messenger.lastText().contains(QStringLiteral("ends before it starts")),
                 qPrintable(program_->messenger.lastText()));
        QCOMPARE(in<QTableWidget>(window, "ProgramTable")->rowCount(), 0);
        QVERIFY(!window->summary().has_value());
    }

    // The pages as PDF and the tables as a workbook, saved where the
    // operator says: the history with its comparison, the summary with each
    // site's history after it.
    void pagesAndWorkbooksSaved() {
        QTemporaryDir folder;
        // Makes a chooser that always answers with one path. The path is captured by value because
        // the chooser outlives the call that made it.
        const auto answer = [](const QString& path) {
            return [path](QWidget*, const QString&, const QString&) { return path; };
        };
        SiteHistoryWindow* history = program_->mainWindow()->reportsTab()->showSiteHistory();
        auto* site = in<QComboBox>(history, "HistorySite");
        site->setCurrentIndex(site->findText(kSite));
        // Must come before the saving, as the PDF is expected to carry this comparison's heading.
        QVERIFY(history->compareFirstAndLatest());
        const QString historyPdf = folder.filePath(QStringLiteral("Geschichte ü.pdf"));
        const QString historyBook = folder.filePath(QStringLiteral("history book.xlsx"));
        history->setPdfChooser(answer(historyPdf));
        history->setWorkbookChooser(answer(historyBook));
        QTest::mouseClick(in<QPushButton>(history, "HistoryPdf"), Qt::LeftButton);
        QTest::mouseClick(in<QPushButton>(history, "HistoryExcel"), Qt::LeftButton);

        ProgramSummaryWindow* program = program_->mainWindow()->reportsTab()->showProgramSummary();
        in<QDateEdit>(program, "ProgramFrom")->setDate(QDate(2003, 1, 1));
        in<QDateEdit>(program, "ProgramTo")->setDate(QDate(2003, 12, 31));
        // Asks for the site pages, which is why "Site History" is looked for in the summary's PDF
        // below.
        in<QCheckBox>(program, "ProgramSitePages")->setChecked(true);
        const QString programPdf = folder.filePath(QStringLiteral("program 2003.pdf"));
        const QString programBook = folder.filePath(QStringLiteral("program 2003.xlsx"));
        program->setPdfChooser(answer(programPdf));
        program->setWorkbookChooser(answer(programBook));
        QTest::mouseClick(in<QPushButton>(program, "ProgramPdf"), Qt::LeftButton);
        QTest::mouseClick(in<QPushButton>(program, "ProgramExcel"), Qt::LeftButton);
        // Checked after all four saves and before any file is read, so a save that reported
        // trouble shows up here first.
        QCOMPARE(program_->messenger.texts(), QStringList());

        const QString historyText = testing::pdfText(historyPdf);
        for (const QString& expected :
             {QStringLiteral("Site History"), QStringLiteral("Compare First and Latest"), first_,
              latest_}) {
            QVERIFY2(historyText.contains(expected), qPrintable(expected));
        }
        const QString programText = testing::pdfText(programPdf);
        for (const QString& expected :
             {QStringLiteral("Program Summary"), QStringLiteral("Site History"), first_, latest_}) {
            QVERIFY2(programText.contains(expected), qPrintable(expected));
        }
        for (const QString& book : {historyBook, programBook}) {
            QFile file(book);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(book));
            QCOMPARE(file.read(2), QByteArray("PK"));  // a zip, as every workbook is
        }
    }

  private:
    // Opens the program's own database file anew at each call, so the tests see what was really
    // stored. It needs a living program, so it is usable only between init and cleanup.
    Database database() const { return Database::open(program_->app->shared().databasePath); }

    std::unique_ptr<RunningProgram> program_;
    // The batch numbers of the March and the June survey, set anew by each init; they serve as
    // database keys and as the texts looked for in tables and files.
    QString first_;
    QString latest_;
};

// Supplies main with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(SiteWindowsTest)
#include "test_site_windows.moc"
