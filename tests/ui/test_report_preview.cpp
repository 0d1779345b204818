// The print preview as the operator reaches it: a survey imported on tab 1,
// selected on tab 2, each report chosen and printed to the preview, and the
// field setup buttons of tab 4 giving the main window back on "Close".
#include "preview/print_preview_window.h"
#include "running_program.h"
#include "ui/application.h"
#include "ui/compare_window.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"
#include "ui/spot_study_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace vimbel;

// Drives the running program through its widgets and checks the print preview, the spot speed
// study and the survey comparison by the texts their documents hold. init and cleanup give each
// test function and data row a program of its own, so nothing one test stores reaches the next. A
// test that works on one survey calls importSurvey first and selectSurvey after it, because the
// list on the second tab is filled from what the import stored. The preview is asked of the
// application after the click that opens it, and tests that open it twice expect the same object.
class ReportPreviewTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before every test function and again before every data row. main_ is a
    // plain pointer into the program made here, so it has to be taken anew each time.
    void init() {
        program_ = std::make_unique<testing::RunningProgram>();
        main_ = program_->showMainWindow();
    }
    // Ends the program together with its main window; main_ must not be used again until init has
    // set it.
    void cleanup() { program_.reset(); }

    // Each row pairs an entry of the report choice with one text that its page has to carry. The
    // text is compared with the printed one, so it changes whenever the report's wording does.
    void selectedReportShowsItsPage_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::newRow("85th percentile") << "85th Percentile Report"
                                         << "85th Percentile Speed and Pace Distribution";
        QTest::newRow("traffic flow") << "Traffic Flow Report"
                                      << "  Batch Number: 031403-A";
        QTest::newRow("summary") << "Traffic Summary Report"
                                 << "Survey Zone: Parks & Rec";
        QTest::newRow("15 minutes") << "15 Minute Traffic Flow"
                                    << "Survey Volume (15 min Bins)";
        QTest::newRow("hours") << "Hour Traffic Flow"
                               << "Survey Volume (Hour Bins)";
    }
    void selectedReportShowsItsPage() {
        QFETCH(QString, choice);
        QFETCH(QString, text);
        importSurvey();
        selectSurvey();
        find<QComboBox>("Print_choice")->setCurrentText(choice);
        QTest::mouseClick(find<QPushButton>("PrintReport"), Qt::LeftButton);

        // Taken only after the click, and kept so that the second report below can be compared
        // with it. The pointer is tested before it is used, since a failed QVERIFY leaves the
        // function.
        PrintPreviewWindow* preview = program_->app->preview();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QVERIFY(preview->document().pageCount() > 0);
        QVERIFY2(findText(preview->document(), text), qPrintable(text));
        // A report asked for on tab 2 leaves the main window usable while its preview is open; the
        // previews of tabs 3 and 4 disable it.
        QVERIFY(main_->isEnabled());

        // The same window again, built afresh for the next choice.
        find<QComboBox>("Print_choice")->setCurrentText(QStringLiteral("Traffic Summary Report"));
        QTest::mouseClick(find<QPushButton>("PrintReport"), Qt::LeftButton);
        QCOMPARE(program_->app->preview(), preview);
        // Both texts belong to the summary, so finding them in the same window shows that its
        // document was replaced, not just raised again. In the "summary" row the same report is
        // simply built a second time.
        QVERIFY(findText(preview->document(), QStringLiteral("Single Survey Summary")));
        QVERIFY(findText(preview->document(), QStringLiteral("Survey Location: Elm Street")));
    }

    // The last entry of the report choice opens the study window; its
    // filters reach the previewed pages, and a filter that keeps no vehicle
    // is told, with nothing shown and nothing previewed.
    void spotStudyFromTheReportChoice() {
        importSurvey();
        selectSurvey();
        auto* choice = find<QComboBox>("Print_choice");
        // The study is reached by position below, so this fails first if another entry is ever
        // added after it.
        QCOMPARE(choice->itemText(choice->count() - 1), QStringLiteral("Spot Speed Study"));
        choice->setCurrentIndex(choice->count() - 1);
        QTest::mouseClick(find<QPushButton>("PrintReport"), Qt::LeftButton);
        auto* study = main_->findChild<SpotStudyWindow*>();
        QVERIFY(study && study->isVisible());
        // Before any filter is set the study keeps all ten imported records.
        QVERIFY(study->findChild<QLabel*>("StudyNotes")->text().contains("kept: 10"));
        // The caption of row 7 is checked along with its value, so that 39.6 is known to be the
        // percentile and not a figure from a row that has moved.
        QCOMPARE(study->findChild<QTableWidget*>("StudyFigures")->item(7, 0)->text(),
                 QStringLiteral("85th percentile"));
        QCOMPARE(study->findChild<QTableWidget*>("StudyFigures")->item(7, 1)->text(),
                 QStringLiteral("39.6"));
        // Beside tab 2's Summary, which 85th percentile and pace is which:
        // the study's measured, the Summary's (40, 29.0-39.0) estimated.
        const QString summaryGives = QStringLiteral(
            "The survey's Summary gives an 85th percentile of 40 MPH and a pace of 29.0-39.0 MPH, "
            "estimated from the average speed; the 85th percentile and pace here are measured "
            "from every vehicle counted.");
        QCOMPARE(study->findChild<QLabel*>("StudyMeasured")->text(), summaryGives);
        for (int row : {7, 10}) {
            QCOMPARE(study->findChild<QTableWidget*>("StudyFigures")->item(row, 0)->toolTip(),
                     QStringLiteral("Measured from every vehicle counted"));
        }
        // The Summary on tab 2 gives 40 where the study measured 39.6. Both are right for what
        // they are, which is why the tooltips have to name the estimate.
        QCOMPARE(find<QLabel>("Percent_85")->text(), QStringLiteral("40"));
        for (const char* field : {"Percent_85", "Pace_Low", "Pace_High"}) {
            QVERIFY2(find<QLabel>(field)->toolTip().contains(
                         QStringLiteral("estimated from the average speed")),
                     field);
        }
        // The tooltip also states the factor: an average of about 34 gives the 40 shown, as 34 x
        // 1.175 = 39.95.
        QVERIFY(find<QLabel>("Percent_85")->toolTip().contains(QStringLiteral("times 1.175")));

        // Entry 1 of the direction box is the approaching traffic, as the filter line on the page
        // confirms below. Together with the minimum speed it is set before the preview is asked
        // for, so both must reach the pages.
        study->findChild<QComboBox*>("StudyDirection")->setCurrentIndex(1);
        study->findChild<QSpinBox*>("StudyMinSpeed")->setValue(30);
        QTest::mouseClick(study->findChild<QPushButton*>("StudyPreview"), Qt::LeftButton);
        PrintPreviewWindow* preview = program_->app->preview();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(preview));
        const Document& d = preview->document();
        QVERIFY(findText(d, QStringLiteral("Spot Speed Study")));
        QVERIFY(findText(d, QStringLiteral("Location: Elm Street")));
        QVERIFY(findText(
            d, QStringLiteral("Vehicles counted: approaching (+), all days, at least 30")));
        // Only the start of the footer is looked for, so the test does not depend on how many
        // pages the study takes.
        QVERIFY(findTextContaining(d, QStringLiteral("page 1 of ")));
        QVERIFY(findTextContaining(d, QStringLiteral("The survey's Summary gives an 85th "
                                                     "percentile of 40 MPH")));

        // Free-flowing only: the 30 passes 895 s after the 25, which the
        // minimum speed leaves out but which still went by before it.
        auto* useHeadway = study->findChild<QCheckBox*>("StudyUseHeadway");
        // A check box reacts only to clicks on its indicator and text, and the widget may be wider
        // than these. The click therefore goes near the left edge at half height instead of to the
        // middle, and the next line makes sure it hit.
        QTest::mouseClick(useHeadway, Qt::LeftButton, {}, QPoint(4, useHeadway->height() / 2));
        QVERIFY(useHeadway->isChecked());
        // One second more than the 895 s gap, so that this vehicle just fails: 895 is less than
        // 896. At 895 it would be kept and the counts below would not hold.
        study->findChild<QSpinBox*>("StudyHeadway")->setValue(896);
        QTest::mouseClick(study->findChild<QPushButton*>("StudyPreview"), Qt::LeftButton);
        QCOMPARE(program_->app->preview(), preview);
        // Each vehicle left out is counted under one reason only, so the numbers add up: 4 + 1 + 1
        // = 6 left out, and 10 - 6 = 4 kept. The headway is measured on all the traffic before the
        // other filters apply, which is why the dropped slow vehicle still counts as the one
        // ahead.
        const QString kept = QStringLiteral(
            "Vehicles stored: 10, kept: 4, left out: 6 (4 another direction, 1 below the minimum "
            "speed, 1 following closer than 896 s)");
        QVERIFY(study->findChild<QLabel*>("StudyNotes")->text().contains(kept));
        QVERIFY(findText(preview->document(),
                         QStringLiteral("Vehicles counted: approaching (+), all days, at least 30, "
                                        "free-flowing only, headway at least 896 s")));
        QVERIFY(findText(preview->document(), kept));

        study->findChild<QSpinBox*>("StudyMinSpeed")->setValue(90);
        // Noted before the click, to show at the end that a refused preview leaves the earlier
        // document as it was.
        const int previews = d.pageCount();
        QTest::mouseClick(study->findChild<QPushButton*>("StudyPreview"), Qt::LeftButton);
        QVERIFY(program_->messenger.lastText().startsWith(
            QStringLiteral("No vehicle passes the filters.")));
        // The study window must not go on showing figures of the previous filters beside a message
        // that nothing was kept, so both the table and the measured note are emptied.
        QCOMPARE(study->findChild<QTableWidget*>("StudyFigures")->rowCount(), 0);
        QVERIFY(study->findChild<QLabel*>("StudyMeasured")->text().isEmpty());
        QCOMPARE(preview->document().pageCount(), previews);
    }

    // "Compare Surveys" on tab 2 lists the stored surveys; one picked alone
    // is refused, two are laid out side by side, the second against the
    // first.
    void compareSurveysFromTab2() {
        // Both imports read the same download and differ only in the trailer letter, giving
        // batches 031403-A and 031403-B. Their figures are therefore equal in every comparison of
        // the two.
        importSurvey();
        importSurvey(QStringLiteral("B"));
        main_->tabs()->setCurrentIndex(1);
        QTest::mouseClick(find<QPushButton>("CompareSurveysButton"), Qt::LeftButton);
        auto* window = main_->findChild<CompareWindow*>();
        QVERIFY(window && window->isVisible());
        auto* list = window->findChild<QListWidget*>(QStringLiteral("CompareList"));
        QCOMPARE(list->count(), 2);
        auto* compare = window->findChild<QPushButton*>(QStringLiteral("CompareShow"));
        list->item(0)->setSelected(true);
        QTest::mouseClick(compare, Qt::LeftButton);
        QCOMPARE(program_->messenger.lastText(),
                 QStringLiteral("Pick two or more surveys to compare."));
        // The first item is still selected from the refused attempt, so this makes two.
        list->item(1)->setSelected(true);
        QTest::mouseClick(compare, Qt::LeftButton);
        QVERIFY(window->findChild<QTableWidget*>(QStringLiteral("CompareTable"))->rowCount() > 0);
        QVERIFY(findTextContaining(window->document(), QStringLiteral("031403-A")));
        QVERIFY(findTextContaining(window->document(), QStringLiteral("031403-B")));

        // Every over-limit figure against one stated limit: the first
        // survey's, or the one typed into the limit box.
        auto* notes = window->findChild<QLabel*>(QStringLiteral("CompareNotes"));
        auto* warnings = window->findChild<QLabel*>(QStringLiteral("CompareWarnings"));
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("CompareTable"));
        // With the limit box empty the limit comes from the first survey, and the note has to say
        // whose it is.
        QVERIFY(notes->text().contains(
            QStringLiteral("Over the limit: faster than 35 MPH, the posted limit of 031403-A.")));
        // The finish panel keeps the location typed for the first survey, so
        // the second's was typed after it: a place of its own, and said so.
        QVERIFY(warnings->isVisible());
        QCOMPARE(warnings->text(),
                 QStringLiteral("Warning: Different locations: 031403-A at \"Elm Street\", "
                                "031403-B at \"Elm StreetElm Street\"."));
        // The caption itself names the limit, so the row is looked up under a new name each time
        // the limit changes. 30.0 % is 3 of the 10 vehicles in each survey.
        QCOMPARE(rowOf(table, QStringLiteral("Over the limit (35 MPH)")),
                 (QStringList{"Over the limit (35 MPH)", "30.0 %", "30.0 %"}));
        auto* limit = window->findChild<QLineEdit*>(QStringLiteral("CompareLimit"));
        // The box has to take the x for this to work: the letter is what gets refused on
        // "Compare", and it is also what the Backspace below removes to leave the 3, which the 0
        // then turns into 30.
        QTest::keyClicks(limit, QStringLiteral("3x"));
        QTest::mouseClick(compare, Qt::LeftButton);
        QCOMPARE(program_->messenger.lastText(),
                 QStringLiteral("The limit for the comparison must be a whole speed, or empty for "
                                "the first survey's posted limit."));
        QTest::keyClick(limit, Qt::Key_Backspace);
        QTest::keyClick(limit, Qt::Key_0);
        QTest::mouseClick(compare, Qt::LeftButton);
        // A lower limit catches more of the same vehicles: 7 of 10 are faster than 30 where 3 were
        // faster than 35.
        QCOMPARE(rowOf(table, QStringLiteral("Over the limit (30 MPH)")),
                 (QStringList{"Over the limit (30 MPH)", "70.0 %", "70.0 %"}));
        QVERIFY(notes->text().contains(
            QStringLiteral("Over the limit: faster than 30 MPH, the limit asked for.")));
        QVERIFY(findTextContaining(window->document(),
                                   QStringLiteral("faster than 30 MPH, the limit asked for")));

        // A third survey under a 25 MPH limit, against the first: warned of,
        // each limit shown beside its survey, the first survey's counted (the
        // trailer letter stays on the B of the last import).
        main_->tabs()->setCurrentIndex(0);
        program_->showDownload("survey_small.svy");
        // typeOperatorFields types after whatever the box holds, as the doubled street of the
        // second survey showed. Emptied first, the location comes out as "Elm Street" again, and
        // the exact warning compared below has no word on locations.
        find<QLineEdit>("Input_Location")->clear();
        program_->typeOperatorFields();
        // Set after typeOperatorFields, so that 25 is the last value the box gets before "Process"
        // stores the survey.
        find<QLineEdit>("Input_Posted_Speed")->setText(QStringLiteral("25"));
        QTest::mouseClick(find<QPushButton>("Process"), Qt::LeftButton);
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("11 records added"));
        main_->tabs()->setCurrentIndex(1);
        // Pressing the button again refreshes the list of the window already open; the list
        // pointer taken earlier is still the one on screen.
        QTest::mouseClick(find<QPushButton>("CompareSurveysButton"), Qt::LeftButton);
        QCOMPARE(list->count(), 3);
        // Goes by the text and not by position, so the order of the list does not matter. Calling
        // setSelected for every item also clears 031403-B, which the last comparison left
        // selected.
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setSelected(list->item(i)->text() != QStringLiteral("031403-B"));
        }
        // Without this the typed 30 would still apply, and the first survey's 35 would never be
        // used.
        limit->clear();
        QTest::mouseClick(compare, Qt::LeftButton);
        QVERIFY(warnings->isVisible());
        QCOMPARE(warnings->text(),
                 QStringLiteral("Warning: Different posted limits: 031403-A 35 MPH, 062103-B 25 "
                                "MPH; over the limit here means faster than 35 MPH for both."));
        QCOMPARE(rowOf(table, QStringLiteral("Posted limit")),
                 (QStringList{"Posted limit", "35", "25"}));
        // One limit counts for both columns even though the second survey was posted at 25: 3 of
        // 10 vehicles give 30.0 %, 6 of 11 give 54.5 %.
        QCOMPARE(rowOf(table, QStringLiteral("Over the limit (35 MPH)")),
                 (QStringList{"Over the limit (35 MPH)", "30.0 %", "54.5 %"}));
        QVERIFY(notes->text().contains(QStringLiteral("Survey 062103-B, speeds in MPH, posted "
                                                      "limit 25")));
        QVERIFY(findTextContaining(window->document(),
                                   QStringLiteral("Warning: Different posted limits")));
        // Only the presence of these two rows is checked: rowOf gives an empty list for a caption
        // it does not find.
        QVERIFY(!rowOf(table, QStringLiteral("z (85th percentile)")).isEmpty());
        QVERIFY(!rowOf(table, QStringLiteral("Mean: 95 % interval")).isEmpty());
    }

    // The two buttons that print the field setup sheet, one with the entries filled in and one
    // without. Both must lock the main window and release it in the same way.
    void fieldSetupPreviewGivesTheMainWindowBack_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("filled in form") << "Command19";
        QTest::newRow("blank form") << "Command20";
    }
    void fieldSetupPreviewGivesTheMainWindowBack() {
        QFETCH(QString, button);
        main_->tabs()->setCurrentIndex(3);
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        PrintPreviewWindow* preview = program_->app->preview();
        QVERIFY(preview && preview->isVisible());
        // This preview locks the main window for as long as it is open. "Command2" is its close
        // button, and closing has to undo the lock, or the operator would be left with a window
        // that takes no input.
        QVERIFY(!main_->isEnabled());
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("Command2")),
                          Qt::LeftButton);
        QVERIFY(!preview->isVisible());
        QVERIFY(main_->isEnabled());
    }

    // The filled-in sheet prints what the operator typed into the field
    // setup panel, each entry after its own label.
    void filledInSheetPrintsWhatWasTyped() {
        main_->tabs()->setCurrentIndex(3);
        // The values differ from one another, so two entries swapped on the sheet could not pass:
        // the limit is 25, the alarm 45 and the cut off 90.
        const std::pair<const char*, const char*> typed[] = {
            {"SetDate", "07/01/1999"},   {"SetTime", "0915"},        {"SetID", "Q"},
            {"SetCode", "070199-Q"},     {"SetLocation", "Oak Ave"}, {"SetDirection", "Northbound"},
            {"SetZone", "School"},       {"SetLimit", "25"},         {"SetMin", "7"},
            {"SetMax", "150"},           {"SetCutoff", "90"},        {"SetAlarm", "45"},
            {"SetName", "Sgt. O'Brien"},
        };
        for (const auto& [input, text] : typed) {
            // Looked up as a plain QWidget because some of the inputs may be combo boxes and
            // others line edits. A combo box that cannot be edited has no line edit, and the check
            // below then fails with the name of the input.
            QWidget* control = find<QWidget>(input);
            auto* combo = qobject_cast<QComboBox*>(control);
            auto* edit = combo != nullptr ? combo->lineEdit() : qobject_cast<QLineEdit*>(control);
            QVERIFY2(edit, input);
            // keyClicks adds to the text already there, so a box with a preset entry has to be
            // emptied first.
            edit->clear();
            QTest::keyClicks(edit, QString::fromUtf8(text));
        }
        QTest::mouseClick(find<QPushButton>("Command19"), Qt::LeftButton);
        PrintPreviewWindow* preview = program_->app->preview();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(preview));
        // The labels are given as the sheet prints them, with their leading blanks and the
        // spelling "Minumum", and must be kept in step with it.
        for (const char* line :
             {"  Trailer ID: Q            Batch #: 070199-Q", "Survey Start Time: 0915", "Oak Ave",
              "Direction of travel: Northbound", "Survey Zone: School",
              "Field setup performed by: Sgt. O'Brien", "Survey Start Date: 07/01/1999",
              "         Posted Speed Limit: 25", "  Minumum Radar Setting: 7",
              "  Maximum Radar Setting: 150", "           High Speed Alarm: 45",
              "         High Speed Cut Off: 90"}) {
            QVERIFY2(findText(preview->document(), QString::fromUtf8(line)), line);
        }
        QVERIFY(program_->messenger.texts().isEmpty());
    }

    void printGraphChartPreviewsTheGraphJustDrawn_data() {
        QTest::addColumn<QString>("graph");
        QTest::addColumn<QString>("text");
        QTest::newRow("speed distribution") << "cmd_speed_graph"
                                            << "85th Percentile Speed and Pace Distribution";
        QTest::newRow("traffic volume") << "cmd_traffic_volume"
                                        << "  Batch Number: 031403-A";
    }
    // The graph button comes first and "Command12" prints what it drew. Both rows go through the
    // same print button, so the page found shows that it follows the graph drawn last.
    void printGraphChartPreviewsTheGraphJustDrawn() {
        QFETCH(QString, graph);
        QFETCH(QString, text);
        importSurvey();
        selectSurvey();
        main_->tabs()->setCurrentIndex(2);
        QTest::mouseClick(find<QPushButton>(graph), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("Command12"), Qt::LeftButton);

        PrintPreviewWindow* preview = program_->app->preview();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QVERIFY(!main_->isEnabled());
        QVERIFY2(findText(preview->document(), text), qPrintable(text));
        // The chart drawn on the tab is the picture on the page.
        bool hasChart = false;
        // A page item is a variant, and get_if passes over everything that is not a picture. A
        // first page with no picture leaves the flag false, and so does a picture whose image is
        // null.
        for (const PageItem& item : preview->document().pages.front().items) {
            if (const auto* picture = std::get_if<Picture>(&item)) {
                hasChart = !picture->image.isNull();
            }
        }
        QVERIFY(hasChart);
        preview->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        QVERIFY(main_->isEnabled());
    }

    // The preview outlives the main window: it is opened and closed once, the main window is
    // rebuilt, and the same preview object must then lock and release the new window, not the one
    // it first served.
    void rebuiltMainWindowIsTheOneGivenBack() {
        main_->tabs()->setCurrentIndex(3);
        QTest::mouseClick(find<QPushButton>("Command20"), Qt::LeftButton);
        PrintPreviewWindow* preview = program_->app->preview();
        preview->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        program_->app->unloadMainWindow();
        // unloadMainWindow leaves main_ pointing at the old window, so it is replaced before find
        // is used again.
        main_ = program_->app->showMainWindow();
        main_->tabs()->setCurrentIndex(3);
        QTest::mouseClick(find<QPushButton>("Command19"), Qt::LeftButton);
        QCOMPARE(program_->app->preview(), preview);
        QVERIFY(!main_->isEnabled());
        preview->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        QVERIFY(main_->isEnabled());
    }

  private:
    // A missing name ends the whole run with qFatal, so callers never get null and can use the
    // result directly.
    template <typename T>
    T* find(const QString& name) const {
        T* child = main_->findChild<T*>(name);
        if (child == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return child;
    }
    template <typename T>
    T* find(const char* name) const {
        return find<T>(QString::fromLatin1(name));
    }

    // Tab 1 as the operator uses it on a loaded download.
    // The texts of the table's row whose first cell is the caption; empty
    // when there is none.
    static QStringList rowOf(const QTableWidget* table, const QString& caption) {
        for (int r = 0; r < table->rowCount(); ++r) {
            // QTableWidget gives null for a cell that was never filled, so the caption cell is
            // tested before its text is read.
            if (table->item(r, 0) != nullptr && table->item(r, 0)->text() == caption) {
                QStringList row;
                for (int c = 0; c < table->columnCount(); ++c) {
                    // An unfilled cell becomes an empty text, which keeps the list as long as the
                    // table is wide and every value under its own survey.
                    row << (table->item(r, c) != nullptr ? table->item(r, c)->text() : QString());
                }
                return row;
            }
        }
        return {};
    }
    void importSurvey(const QString& trailer = QStringLiteral("A")) {
        program_->survey("survey_example.svy", trailer);
        // A failed check inside survey() returns from that function alone. Asking here keeps a
        // second, misleading failure about the message from following the real one.
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
    }
    // Picks 031403-A, the batch importSurvey makes by default, so that import has to have run. The
    // list is filled by the "SelectSurvey" click and the tab is turned to first, so the item has a
    // place to be clicked.
    void selectSurvey() {
        main_->tabs()->setCurrentIndex(1);
        QTest::mouseClick(find<QPushButton>("SelectSurvey"), Qt::LeftButton);
        auto* list = find<QListWidget>("Batch_List");
        const auto items = list->findItems(QStringLiteral("031403-A"), Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        // Item views take their mouse events on the viewport, and visualItemRect is given in the
        // viewport's coordinates, so the two fit together.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        QCOMPARE(find<QLineEdit>("BatchChoice")->text(), QStringLiteral("031403-A"));
    }

    std::unique_ptr<testing::RunningProgram> program_;
    MainWindow* main_ = nullptr;
};

// Makes the QApplication and runs every private slot as a test. The moc output is included after
// it because a class with Q_OBJECT is declared in a source file.
QTEST_MAIN(ReportPreviewTest)
#include "test_report_preview.moc"
