// Screen readers and keyboards, through the program as the operator starts
// it: every control the keyboard reaches, in every window the operator can
// open, has a name a screen reader can speak and no other control of its
// window has; and the shortcuts do what they say.
#include "operator_steps.h"
#include "preview/print_preview_window.h"
#include "running_program.h"
#include "ui/admin_tab.h"
#include "ui/application.h"
#include "ui/compare_window.h"
#include "ui/program_summary_window.h"
#include "ui/site_history_window.h"
#include "ui/sites_window.h"
#include "ui/database_maintenance_dialog.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/info_windows.h"
#include "ui/main_window.h"
#include "ui/modify_frame.h"
#include "ui/reports_tab.h"
#include "ui/spot_study_window.h"
#include "ui/wrap_button.h"
#include "window_base/progress_box.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace vimbel;
using namespace vimbel::testing;
using namespace std::chrono_literals;

namespace {

// The caption the toolkit hands a screen reader for a control: a label
// beside it that has the control as its buddy.
QString buddyCaption(const QWidget* control) {
    // Searches only the direct children of the control's parent, so a label in another container
    // of the same window does not count. Where several labels have the control as buddy, the first
    // in child order wins.
    const QWidget* parent = control->parentWidget();
    if (parent == nullptr) {
        return {};
    }
    for (const QObject* child : parent->children()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label != nullptr && label->buddy() == control) {
            // "&&" shows one "&"; a single one marks the shortcut letter.
            QString text = label->text();
            return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
                .remove(u'&')
                .replace(u'\x01', u'&')
                .trimmed();
        }
    }
    // No label points at the control. The empty caption travels up through spokenName() and ends
    // as "no name" in the report.
    return {};
}

// The name a screen reader speaks for the control. A combo box's own name
// is its current entry on this desktop, its caption coming from the label
// that has it as buddy; everything else reads the toolkit's name.
QString spokenName(QWidget* control) {
    // A name set on the control itself outranks every other source. It is trimmed after the test,
    // so a name of nothing but blanks comes back empty and counts as missing.
    if (!control->accessibleName().isEmpty()) {
        return control->accessibleName().trimmed();
    }
    // Asked before the toolkit is: by its current entry an unlabelled combo box would seem to have
    // a name, and two boxes showing the same entry would seem to share one.
    if (qobject_cast<QComboBox*>(control) != nullptr) {
        return buddyCaption(control);
    }
    // The toolkit may have no accessible interface for a widget. That is treated as an empty name,
    // so the control is reported and not skipped.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face != nullptr ? face->text(QAccessible::Name).trimmed() : QString();
}

// A part of a control that is itself one stop of the keyboard (the text box
// of a combo or spin box), which the screen reader meets as the control.
bool insideAControl(const QWidget* widget) {
    // Starts at the parent, so a combo or spin box is not taken to be inside itself, and climbs
    // any number of levels. It stops at the window without testing it.
    for (const QWidget* up = widget->parentWidget(); up != nullptr && !up->isWindow();
         up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(up) != nullptr) {
            return true;
        }
    }
    return false;
}

// A control without an object name still shows its class, as " (QPushButton)". Both parts go into
// one arg() call, so a "%2" within an object name would not be filled in by mistake.
QString describe(const QWidget* widget) {
    return QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                         QString::fromLatin1(widget->metaObject()->className()));
}

// Every control of the window that the keyboard can reach as it stands
// (shown, enabled or not) and has no name, or the name of another; each as
// "Name (Class): why".
QStringList unnamedControls(QWidget* window) {
    // Collects two kinds of finding: nameless controls as they are met, then names held by more
    // than one control, which can be told only after the whole window has been read.
    QStringList found;
    QMap<QString, QStringList> byName;
    // The search goes down through all levels and also returns what stands in dialogs that are
    // children of this window; the window() test below leaves those out.
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Disabled controls stay in, since isEnabled() is not asked. A control on a tab page that
        // is not in front is not visible and drops out, which is why the rows open such pages one
        // by one. One with a focus proxy hands the keyboard to another widget, and that widget is
        // judged in its own right.
        if (widget->window() != window || widget->focusPolicy() == Qt::NoFocus ||
            !widget->isVisible() || widget->focusProxy() != nullptr || insideAControl(widget)) {
            continue;
        }
        const QString name = spokenName(widget);
        if (name.isEmpty()) {
            found << describe(widget) + QStringLiteral(": no name");
        } else {
            // The spoken name is the key, compared exactly: names that differ only in case count
            // as two.
            byName[name] << describe(widget);
        }
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        // Two controls A and B both spoken as "Print" give one entry naming both, not one for
        // each. The map is sorted, so the entries come in the order of the names.
        if (it.value().size() > 1) {
            found << it.value().join(QStringLiteral(", ")) + QStringLiteral(": all named \"") +
                         it.key() + u'"';
        }
    }
    return found;
}

// Buttons (and captions) of the window as it stands whose shortcut letters
// are the same, so that Alt and the letter would not say which is meant;
// each as "Alt+P: PrintReport, PaceButton".
QStringList sharedLetters(QWidget* window) {
    // Goes by what is visible and does not ask about the focus, as a button that Tab passes over
    // can still own a shortcut letter.
    QMap<QString, QStringList> byKeys;
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->window() != window || !widget->isVisible()) {
            continue;
        }
        QString text;
        // A label's letter moves the keyboard to its buddy, so a label without one has no working
        // shortcut and is passed over. For any other widget the text stays empty and yields no key
        // below.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget);
                   label != nullptr && label->buddy() != nullptr) {
            text = label->text();
        }
        // "&Print" gives Alt+P, while a text without a mark, or with only "&&", gives an empty
        // sequence. The letter is put in upper case, so "&print" would clash with "&Print".
        const QKeySequence keys = QKeySequence::mnemonic(text);
        if (!keys.isEmpty()) {
            byKeys[keys.toString()] << widget->objectName();
        }
    }
    QStringList found;
    for (auto it = byKeys.cbegin(); it != byKeys.cend(); ++it) {
        if (it.value().size() > 1) {
            found << it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
        }
    }
    return found;
}

}  // namespace

// The tests are driven by state names: open() turns a name into a window brought to that state,
// and the checks then work on the window returned. A row with a name that open() does not know
// gets a null window and fails. Every row runs between its own init() and cleanup(), so nothing
// opened for one row is there for the next.
class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each data row, so each starts with a program of its own. main_ only points at
    // the window; the program may put another in its place, and keysDoWhatTheySay() therefore
    // fetches it again.
    void init() {
        program_ = std::make_unique<RunningProgram>();
        main_ = program_->showMainWindow();
    }
    // The progress box was made over the program's main window, so it goes before the program
    // does. For rows that made none, the first reset does nothing.
    void cleanup() {
        progress_.reset();
        program_.reset();
    }

    // Each name serves twice, as the row's title and as the argument of open(). A new row needs a
    // branch there, or must fit one of its prefixes and suffixes.
    void everyControlHasANameOfItsOwn_data() {
        QTest::addColumn<QString>("state");
        for (const char* state : {"import tab",
                                  "import tab, a download shown",
                                  "import tab, header correction",
                                  "import tab, modify button",
                                  "reports tab",
                                  "reports tab, a survey selected",
                                  "graphs tab, graph",
                                  "graphs tab, grid",
                                  "administration tab",
                                  "spot speed study",
                                  "spot speed study, speed bins",
                                  "spot speed study, charts",
                                  "spot speed study, traffic volume",
                                  "spot speed study, hours of the week",
                                  "compare surveys",
                                  "site history",
                                  "program summary",
                                  "sites",
                                  "site dialog",
                                  "link to site",
                                  "pace",
                                  "85th percentile",
                                  "print preview",
                                  "raw-file dialog",
                                  "database management",
                                  "database management, server",
                                  "survey deletion",
                                  "progress box"}) {
            QTest::newRow(state) << QString::fromLatin1(state);
        }
    }
    void everyControlHasANameOfItsOwn() {
        QFETCH(QString, state);
        QWidget* window = open(state);
        QVERIFY2(window != nullptr && window->isVisible(), qPrintable(state));
        // Names and letters are both judged on the window as it stands now, so a control shown
        // only in another state needs a row for that state. All findings are joined into the
        // message, and one run lists every offender.
        const QStringList unnamed = unnamedControls(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
        const QStringList shared = sharedLetters(window);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
    }

    // What a screen reader says for a button's caption as the screen shows
    // it: a caption spelled out in letters as the word it spells.
    void captionsReadAsWords_data() {
        // The rows mark the limits of joining: several single letters become one capitalised word,
        // but a lone letter, digits, or letters mixed with a whole word stay as written. Shortcut
        // marks go in either case, and "&&" is spoken as one "&".
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("spelled out") << "R E S E T"
                                     << "Reset";
        QTest::newRow("spelled out, a letter marked") << "&R E S E T"
                                                      << "Reset";
        QTest::newRow("spelled out, beyond ASCII")
            << QStringLiteral("Ü B E R") << QStringLiteral("Über");
        QTest::newRow("words") << "<< &Download Another File"
                               << "<< Download Another File";
        QTest::newRow("one & shown") << "&Laser (B&&W)"
                                     << "Laser (B&W)";
        QTest::newRow("single letters and a word") << "A B Test"
                                                   << "A B Test";
        QTest::newRow("not letters") << "1 2 3"
                                     << "1 2 3";
        QTest::newRow("one letter") << "A"
                                    << "A";
        QTest::newRow("empty") << ""
                               << "";
    }
    void captionsReadAsWords() {
        QFETCH(QString, caption);
        QFETCH(QString, spoken);
        QCOMPARE(readableCaption(caption), spoken);
        // The same expectation is put to a real button, to show that the readable caption reaches
        // the name a screen reader is given. The button needs no window, because spokenName() does
        // not ask whether it is shown; the cast is there because that function takes a non-const
        // widget.
        const WrapButton button(caption);
        QCOMPARE(spokenName(const_cast<WrapButton*>(&button)), spoken);
    }

    // Tab goes through the controls in the order they stand: down a column,
    // along a row. A control that takes Tab for its own parts (the fields of
    // a date) is one stop, and so are option buttons that exclude each
    // other (the arrows choose among them); a table is left by Tab.
    void tabGoesThroughTheControlsInOrder_data() {
        // The stops are object names. The test puts the focus on the first and presses Tab until
        // it has as many stops as the row lists, so a row may cover just a stretch of a window:
        // what comes before its first stop or after its last is not checked.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("finish panel")
            << "import tab, modify button"
            << QStringList{"Combo1",          "Trailer_code",    "Input_Location",
                           "Input_Site",      "Input_Direction", "Input_Zone",      "Input_Posted_Speed",
                           "Process",         "DownloadAnother", "Modify"};
        QTest::newRow("header correction")
            << "import tab, header correction"
            << QStringList{"Text4_0", "Text4_1", "Text4_2", "Text4_3",
                           "Text4_4", "Text4_5", "Text4_6", "ApplyChanges"};
        QTest::newRow("reports tab")
            << "reports tab, a survey selected"
            << QStringList{"SelectSurvey",      "Batch_List",      "SiteHistoryButton",
                           "ProgramSummaryButton", "CompareSurveysButton",
                           "ExportSurveyExcel", "ExportSurveyCsv", "Text2",
                           "Text3",             "PaceButton",      "PercentButton",
                           "LinkToSite",        "Print_choice",      "PrintReport",     "Command4"};
        QTest::newRow("graphs tab")
            << "graphs tab, grid"
            << QStringList{"cmd_speed_graph", "cmd_traffic_volume", "PrinterBW",
                           "cmd_15min_grid",  "cmd_hour_grid",      "Command12",
                           "flex1",           "SaveTableCsv",       "Command5"};
        // open() goes by the start of this name, "administration tab", and so gives the same page
        // as the plain state; the rest only describes the row.
        QTest::newRow("field setup")
            << "administration tab, management" << QStringList{"DatabaseManagement",
                                                               "About",
                                                               "SitesButton",
                                                               "SetDate",
                                                               "SetTime",
                                                               "SetID",
                                                               "SetCode",
                                                               "SetLocation",
                                                               "SetDirection",
                                                               "SetZone",
                                                               "SetLimit",
                                                               "SetMin",
                                                               "SetMax",
                                                               "SetCutoff",
                                                               "SetAlarm",
                                                               "SetName",
                                                               "Command19",
                                                               "Command20",
                                                               "Command6"};
        QTest::newRow("spot speed study")
            << "spot speed study"
            << QStringList{"StudyUseFrom",   "StudyFrom", "StudyUseTo",    "StudyTo",
                           "StudyDirection", "StudyDays", "StudyMinSpeed", "StudyMaxSpeed",
                           "StudyBinWidth",  "StudyUseHeadway", "StudyHeadway", "SignAngle",
                           "UseZone",        "ZoneLimit", "ZoneHours",     "StudyShow",
                           "StudyPreview",   "StudyExportExcel", "StudyClose"};
        QTest::newRow("compare surveys")
            << "compare surveys"
            << QStringList{"CompareList", "CompareLimit", "CompareShow", "ComparePrint",
                           "ComparePdf",  "CompareClose", "CompareTable"};
        QTest::newRow("site history")
            << "site history"
            << QStringList{"HistorySite", "HistoryShow", "HistoryExportCsv", "HistoryExcel",
                           "HistoryPrint", "HistoryPdf", "HistoryTable", "HistoryFirstLatest",
                           "HistoryTreatment", "HistoryBeforeAfter", "HistoryComparison",
                           "HistoryClose"};
        QTest::newRow("program summary")
            << "program summary"
            << QStringList{"ProgramFrom", "ProgramTo", "ProgramSites", "ProgramShow",
                           "ProgramExportCsv", "ProgramExcel", "ProgramSitePages", "ProgramPrint",
                           "ProgramPdf", "ProgramTable", "ProgramClose"};
        QTest::newRow("sites")
            << "sites"
            << QStringList{"SitesTable", "SiteAdd", "SiteEdit", "SiteRemove",
                           "SitesExportGeoJson", "SitesExportKml", "SitesClose"};
        QTest::newRow("site dialog")
            << "site dialog"
            << QStringList{"SiteName", "SiteStreet", "SiteCrossStreet", "SiteDirection",
                           "SiteLatitude", "SiteLongitude", "SitePostedLimit", "SiteAngle",
                           "SiteZoneLimit", "SiteZoneHours", "SiteNote", "SiteOk", "SiteCancel"};
        QTest::newRow("database management")
            << "database management" << QStringList{"cmdDelete",  "cmdRepair",  "cmdBackup",
                                                    "cmdRestore", "cmdReplace", "cmdReturn"};
    }
    void tabGoesThroughTheControlsInOrder() {
        QFETCH(QString, state);
        QFETCH(QStringList, stops);
        QWidget* window = open(state);
        QVERIFY(window != nullptr);
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // steps below use its result directly. Hence the wait before the focus is set.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* first = window->findChild<QWidget*>(stops.first());
        QVERIFY2(first != nullptr, qPrintable(stops.first()));
        first->setFocus(Qt::TabFocusReason);
        // The starting stop is read back from the program and not copied from the list, so a first
        // control that refuses the focus or passes it on shows up in the comparison.
        QStringList order{QApplication::focusWidget()->objectName()};
        // The limit of ten presses for each stop, 100 for a list of ten, leaves room for controls
        // that take several. A control that never lets Tab out ends in a failed comparison, not an
        // endless loop.
        for (int presses = 0; order.size() < stops.size() && presses < 10 * stops.size();
             ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString now = QApplication::focusWidget()->objectName();
            // Presses that stay in the same control add nothing: a date that takes three to get
            // through is still one stop. A widget without a name is recorded as an empty string,
            // which shows as a gap in the joined text.
            if (now != order.last()) {
                order << now;
            }
        }
        // Compared as one line of text so that a failure prints both orders whole, not just the
        // first place where they differ.
        QCOMPARE(order.join(u' '), stops.join(u' '));
    }

    // Keys pressed in the running program, its own event loop turning: each
    // does what its button or the window's way out does.
    void keysDoWhatTheySay_data() {
        // What counts as success is chosen in keysDone() by the state alone, not by the key. Rows
        // that share a state, such as the two for database management, must therefore have the
        // same effect.
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+W closes the spot speed study")
            << "spot speed study" << int(Qt::Key_W) << ctrl;
        QTest::newRow("Escape closes the comparison")
            << "compare surveys" << int(Qt::Key_Escape) << 0;
        QTest::newRow("Escape hides the pace window") << "pace" << int(Qt::Key_Escape) << 0;
        QTest::newRow("Escape closes the sites") << "sites" << int(Qt::Key_Escape) << 0;
        QTest::newRow("Ctrl+W hides the 85th percentile window")
            << "85th percentile" << int(Qt::Key_W) << ctrl;
        QTest::newRow("Escape goes back from database management")
            << "database management" << int(Qt::Key_Escape) << 0;
        QTest::newRow("Ctrl+W goes back from database management")
            << "database management" << int(Qt::Key_W) << ctrl;
        QTest::newRow("Ctrl+P previews the selected report")
            << "reports tab, a survey selected" << int(Qt::Key_P) << ctrl;
        QTest::newRow("Ctrl+P previews the graph") << "graphs tab, graph" << int(Qt::Key_P) << ctrl;
        QTest::newRow("Alt+M opens the header correction")
            << "import tab, modify button" << int(Qt::Key_M) << int(Qt::AltModifier);
        QTest::newRow("Alt+S lists the stored surveys")
            << "reports tab" << int(Qt::Key_S) << int(Qt::AltModifier);
    }
    void keysDoWhatTheySay() {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // A guarded pointer, since the key may lead to the window's deletion between two steps; it
        // then reads as null. The steps hold these locals by reference, which is sound because
        // run() returns before they go out of scope.
        QPointer<QWidget> window;
        bool done = false;
        const QList<Step> steps = {
            [&] {
                // Taken afresh, now that the program's own loop is turning, because open() works
                // through main_ and must not use a window that has since been replaced.
                main_ = program_->mainWindow();
                window = open(state);
                if (window) {
                    window->activateWindow();
                }
                // With no window there is nothing to press a key in: returning false makes the
                // Operator stop the run with status 2, and the comparison of run() with 0 fails.
                return window != nullptr;
            },
            [&] {
                // Waiting is left to this second step so that the events raised by opening the
                // window have had a turn of the loop first.
                if (!QTest::qWaitForWindowActive(window)) {
                    return false;
                }
                // Keys go where the operator's would, to the control with the focus. Where nothing
                // has it, the window itself gets the key.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : window.data(), Qt::Key(key),
                                Qt::KeyboardModifiers(modifiers));
                return true;
            },
            [&] {
                // A shortcut letter presses its button as a click does,
                // letting it go a moment later.
                done = QTest::qWaitFor([&] { return keysDone(state, window); });
                // The program is ended whether or not the key did its work in time. A key without
                // effect thus leaves run() returning normally and is reported through done, with
                // the name of the state.
                program_->app->endProgram();
                return true;
            },
        };
        // Made before run(), because its constructor only queues the first step; the steps begin
        // once the loop turns. It has to live until run() returns.
        const Operator operatorAtWork(steps);
        QCOMPARE(program_->app->run(), 0);
        QVERIFY2(done, qPrintable(state));
    }

  private:
    template <typename T>
    T* find(const char* name) const {
        return program_->control<T>(name);
    }
    // The button must exist: the result of find() goes straight to the click, and unlike clickIn()
    // nothing is reported back to the caller.
    void click(const char* name) const {
        QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton);
    }
    // A survey stored and picked on the reports tab, as the operator does.
    void selectSurvey() const {
        // The survey is stored before SelectSurvey is clicked, so that it is already there when
        // the stored surveys are listed.
        program_->survey("survey_example.svy");
        main_->tabs()->setCurrentIndex(1);
        click("SelectSurvey");
        auto* list = find<QListWidget>("Batch_List");
        const auto items = list->findItems(QStringLiteral("031403-A"), Qt::MatchExactly);
        // A failed check here returns from this helper only. open() carries on, though the test is
        // already marked as failed.
        QVERIFY(!items.isEmpty());
        // An entry of the list is not a widget of its own, so the click goes to the list's
        // viewport, at the centre of the entry's rectangle, which is given in the viewport's
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
    }
    // Finds windows for which the test has no accessor, by object name. A hidden window of that
    // name does not count, so a click that failed to show it yields null and fails the row.
    QWidget* shownTopLevel(const QString& name) const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // Whether the key of the row did its work on the window it was pressed in.
    bool keysDone(const QString& state, const QWidget* window) const {
        // Going back means both things: the main window is on the screen again and the maintenance
        // part no longer has a dialog. The main window is asked of the program, as it need not be
        // the one main_ points at.
        if (state.startsWith("database management")) {
            return program_->mainWindow() != nullptr && program_->mainWindow()->isVisible() &&
                   program_->app->maintenance()->dialog() == nullptr;
        }
        // The comma keeps the plain "reports tab" out of this branch: with a survey selected the
        // key must bring up the preview, without one it must bring up the list.
        if (state.startsWith("reports tab,") || state.startsWith("graphs tab")) {
            return program_->app->preview() != nullptr && program_->app->preview()->isVisible();
        }
        if (state == "reports tab") {
            return find<QListWidget>("Batch_List")->isVisible();
        }
        if (state.startsWith("import tab")) {
            return main_->importTab()->modifyFrame()->isVisible();
        }
        // For the remaining states the key must hide the window and leave it in existence. A
        // window that was deleted reads as null here and counts as not done.
        return window != nullptr && !window->isVisible();
    }

    // The window in the state the row names, shown.
    QWidget* open(const QString& state) {
        // Branches run from the plainest state to those that need more set up. Everything that can
        // do without a stored survey returns before selectSurvey() is called.
        if (state == "import tab") {
            return main_;
        }
        if (state.startsWith("import tab,")) {
            // All the states after the comma start from the same download on the screen. The
            // endings then add to it; "a download shown" matches neither ending and is left at
            // that.
            program_->showDownload("survey_example.svy");
            if (state.endsWith("correction")) {
                main_->importTab()->modifyFrame()->begin();
            }
            if (state.endsWith("modify button")) {
                main_->importTab()->finishPanel()->showModifyButton(true);
            }
            return main_;
        }
        if (state == "reports tab") {
            main_->tabs()->setCurrentIndex(1);
            return main_;
        }
        if (state.startsWith("administration tab")) {
            main_->tabs()->setCurrentIndex(3);
            return main_;
        }
        if (state == "sites" || state == "site dialog") {
            main_->tabs()->setCurrentIndex(3);
            SitesWindow* sites = main_->adminTab()->showSites();
            // The site dialog is opened from the sites window, so that window is shown for both
            // states. The cast gives the two arms of the conditional one common type.
            return state == "sites" ? static_cast<QWidget*>(sites) : sites->addSite();
        }
        if (state == "database management, server") {
            // The database is switched before the dialog opens, so that the dialog comes up for a
            // server. Standing above selectSurvey(), this state has no survey stored or picked.
            program_->app->useDatabase(QStringLiteral("postgresql://desk@db.example/surveys"));
            program_->app->openDatabaseManagement();
            return program_->app->maintenance()->dialog();
        }
        // From here on each state starts with the survey picked on the reports tab, and that tab
        // stays in front unless a branch turns to another.
        selectSurvey();
        if (state == "reports tab, a survey selected") {
            return main_;
        }
        if (state.startsWith("graphs tab")) {
            // The page is brought to the front first, so that its button is on the screen when it
            // is clicked.
            main_->tabs()->setCurrentIndex(2);
            click(state.endsWith("grid") ? "cmd_15min_grid" : "cmd_speed_graph");
            return main_;
        }
        auto* reports = main_->reportsTab();
        if (state.startsWith("spot speed study")) {
            SpotStudyWindow* study = reports->showSpotStudy();
            auto* pages = study->findChild<QTabWidget*>(QStringLiteral("StudyPages"));
            // The page the state names after the window ("speed bins"), else the first.
            const QString part = state.section(QStringLiteral(", "), 1);
            // "spot speed study, speed bins" leaves "speed bins" as the part, which must match the
            // caption of a tab apart from case. The plain state leaves an empty part, and the loop
            // is not entered.
            for (int i = 0; i < pages->count() && !part.isEmpty(); ++i) {
                if (pages->tabText(i).compare(part, Qt::CaseInsensitive) == 0) {
                    pages->setCurrentIndex(i);
                }
            }
            return study;
        }
        if (state == "compare surveys") {
            return reports->showCompareSurveys();
        }
        if (state == "site history") {
            return reports->showSiteHistory();
        }
        if (state == "program summary") {
            return reports->showProgramSummary();
        }
        if (state == "link to site") {
            return reports->chooseSurveySite();
        }
        if (state == "pace" || state == "85th percentile") {
            click(state == "pace" ? "PaceButton" : "PercentButton");
            return shownTopLevel(state == "pace" ? "pace_description" : "percent");
        }
        if (state == "print preview") {
            click("PrintReport");
            return program_->app->preview();
        }
        if (state == "raw-file dialog") {
            // selectSurvey() left the reports tab in front, while this button is on the import
            // tab.
            main_->tabs()->setCurrentIndex(0);
            click("LoadLog");
            return main_->importTab()->rawFileDialog();
        }
        if (state == "database management" || state == "survey deletion") {
            program_->app->openDatabaseManagement();
            QDialog* dialog = program_->app->maintenance()->dialog();
            if (state == "survey deletion") {
                clickIn(dialog, "cmdDelete");
                // Asked for again because the click changes which dialog is current; the pointer
                // taken before it stands for the management window, not for the survey deletion.
                dialog = program_->app->maintenance()->dialog();
            }
            return dialog;
        }
        if (state == "progress box") {
            // The delay is a setting shared by all progress boxes. At zero the box shows without
            // the usual wait; it is put back to a second straight after the report, so that boxes
            // made later are not affected.
            ProgressBox::setShowAfter(0ms);
            progress_ = std::make_unique<ProgressBox>(main_, QStringLiteral("Working..."));
            progress_->progress().report(1, 2);
            ProgressBox::setShowAfter(1000ms);
            // The box is found by name among the visible windows, so one that did not show fails
            // the row. progress_ keeps it alive for the checks, until cleanup().
            return shownTopLevel("ProgressBox");
        }
        // A state that no branch knows ends here, after a survey was picked for nothing, and the
        // null window fails the test that asked.
        return nullptr;
    }

    // Declared before progress_ and so destroyed after it, the same order that cleanup() keeps.
    std::unique_ptr<RunningProgram> program_;
    MainWindow* main_ = nullptr;
    std::unique_ptr<ProgressBox> progress_;
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
