// The reports tab and the traffic-flow grid, driven through the real main
// window on a survey database in a temporary application folder.
#include "download/raw_file_dialog.h"
#include "overlap.h"
#include "running_program.h"
#include "stats/breakdown.h"
#include "ui/application.h"
#include "ui/graphs_tab.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"
#include "ui/reports_tab.h"
#include "ui/tab_page.h"
#include "window_base/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace vimbel;
using vimbel::testing::overlappingSiblings;

namespace {

// Starts the whole program on a temporary folder, writes surveys straight into its database and
// then works the widgets, so the reports tab and the grid are tested without an import. Rows have
// to be stored before select is called, since its click on "SelectSurvey" is what lists them.
// Every test makes its own Window as a local, which keeps database, messages and report kind apart
// between tests. Results are read three ways: from the labels and the grid, from the signals the
// tab sends, and from the database through a Database of the test's own.
struct Window : testing::RunningProgram {
    // The base is built before the members, so the program is already running when its main window
    // is asked for here.
    MainWindow* main = showMainWindow();

    // Ends the run if the name is unknown, so the result is never null. It is const and still
    // hands out a widget that can be changed, which lets the const helpers below press buttons.
    template <typename T>
    T* find(const QString& name) const {
        T* child = main->findChild<T*>(name);
        if (child == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return child;
    }
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    // Opens the program's database file anew on each call, so what a test reads through it is what
    // was stored and not what a widget or cursor still holds.
    Database db() const { return Database::open(folder.databasePath()); }

    // Stores a header alone, with no Summary and no vehicles. The posted limit is fixed at '035',
    // which the "Posted_Speed" label shows unchanged with its leading zero.
    void addHeader(const QString& batch, const QString& mode, const QString& location) const {
        Database d = db();
        Statement q(d, QStringLiteral("INSERT INTO Header (Batch_Number, Location, Radar_Mode, "
                                      "Violation_Alert) VALUES (?1, ?2, ?3, '035')"));
        // The arguments come as batch, mode, location, but the columns run batch, location, mode;
        // the numbers given to bind put them right.
        q.bind(1, batch).bind(2, location).bind(3, mode);
        q.run();
    }
    // The late-evening survey: 22:20 to 00:40 the next day, seven vehicles.
    void addLateEveningSurvey(const QString& batch) const {
        addHeader(batch, QStringLiteral("MPH"), QStringLiteral("Main St"));
        Database d = db();
        // The Summary holds its dates and times as the texts to be shown, "03/14/03" and "10:20
        // PM", while the vehicles below have dates like "2003-03-14" and a 24-hour clock.
        Statement s(d, QStringLiteral("INSERT INTO Summary (Batch_Number, Number_Under, "
                                      "Start_Date, Start_Time, Stop_Date, Stop_Time) "
                                      "VALUES (?1, '7', '03/14/03', '10:20 PM', '03/15/03', "
                                      "'12:40 AM')"));
        s.bind(1, batch);
        s.run();
        Statement v(d, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                      "Speed, Time, Date) VALUES (?1, 0, '+', 30, ?2, ?3)"));
        // Two vehicles share 22:21, so equal times have to be counted twice, and the last two fall
        // on the next day, so the bins have to run on past midnight. Some quarters, such as 23:15
        // to 23:30, have no vehicle at all.
        for (const char* when :
             {"2003-03-14 22:21", "2003-03-14 22:21", "2003-03-14 22:50", "2003-03-14 23:05",
              "2003-03-14 23:59", "2003-03-15 00:10", "2003-03-15 00:38"}) {
            const QStringList parts = QString::fromLatin1(when).split(QLatin1Char(' '));
            // The one statement is bound and run again for each vehicle; only the time and date
            // change, so all seven approach at 30.
            v.bind(1, batch).bind(2, parts[1]).bind(3, parts[0]);
            v.run();
        }
    }

    // A row of table for the batch with a text of its own in every field,
    // "Header.Zone" in Zone, so a label showing another field shows it.
    void addRowWithEveryField(const QString& table, const QString& batch) const {
        Database d = db();
        QStringList columns;
        Statement info(d, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        info.bind(1, table);
        while (info.step()) {
            columns << info.text(0);
        }
        QStringList quoted;
        QStringList numbers;
        for (int i = 0; i < columns.size(); ++i) {
            // The quotes are needed because a name such as 85th_Percentile begins with a digit,
            // which SQL does not accept bare.
            quoted << QLatin1Char('"') + columns[i] + QLatin1Char('"');
            numbers << QStringLiteral("?%1").arg(i + 1);
        }
        // Table and column names cannot be bound, so they are put into the text, while the values
        // go in as ?1, ?2 and so on, numbered like the bind calls below.
        Statement insert(
            d, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, quoted.join(QLatin1Char(',')), numbers.join(QLatin1Char(','))));
        for (int i = 0; i < columns.size(); ++i) {
            // The batch number stays a real one, since it is what ties the Header row to the
            // Summary row and what the list shows.
            const bool batchField = columns[i] == QLatin1String("Batch_Number");
            insert.bind(i + 1, batchField ? batch : table + QLatin1Char('.') + columns[i]);
        }
        insert.run();
    }

    QStringList listed() const {
        QStringList items;
        auto* list = find<QListWidget>(QStringLiteral("Batch_List"));
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        return items;
    }
    // Turns to the reports tab first, so that the list is laid out and the item can be hit, then
    // refills the list and clicks the batch. A batch that is not listed fails the test, but the
    // return is from this helper only.
    void select(const QString& batch) const {
        main->tabs()->setCurrentIndex(1);
        find<QPushButton>(QStringLiteral("SelectSurvey"))->click();
        auto* list = find<QListWidget>(QStringLiteral("Batch_List"));
        const QList<QListWidgetItem*> items = list->findItems(batch, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(batch));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
    }
    // Reads through the model, so a cell need not be scrolled into view. Row and column count from
    // 0, which makes column 1 the time span and column 3 the hour total.
    QString gridCell(int row, int column) const {
        QTableView* grid = find<QTableView>(QStringLiteral("flex1"));
        return grid->model()->index(row, column).data().toString();
    }
};

// The heading comes first and the six bands after it in order, so one comparison covers all seven
// captions.
QStringList bandCaptions(const Window& w) {
    QStringList captions{w.label(QStringLiteral("BandHeading"))};
    for (int i = 1; i <= 6; ++i) {
        captions << w.label(QStringLiteral("Band%1").arg(i));
    }
    return captions;
}

}  // namespace

// There is no init or cleanup: each test makes the Window it needs, and leaving the test ends that
// program, also after a failed check.
class ReportsTabTest : public QObject {
    Q_OBJECT

  private slots:
    void batchPresentTwiceIsListedOnce() {
        Window w;
        w.db().exec(QStringLiteral("DROP INDEX Header_Batch"));  // as an older file may hold
        w.addHeader(QStringLiteral("031403-A"), QStringLiteral("MPH"), QStringLiteral("One"));
        w.addHeader(QStringLiteral("031403-A"), QStringLiteral("MPH"), QStringLiteral("Two"));
        w.addHeader(QStringLiteral("031503-B"), QStringLiteral("MPH"), QStringLiteral("Three"));
        w.find<QPushButton>(QStringLiteral("SelectSurvey"))->click();
        // Sorted, because the test is about which batches are listed and not about their order.
        QStringList listed = w.listed();
        listed.sort();
        QCOMPARE(listed, (QStringList{"031403-A", "031503-B"}));
        // isHidden asks only whether the widget itself was hidden. isVisible would also be false
        // while the tab it sits on is not the current one, and this test never turns to that tab.
        QVERIFY(!w.find<QListWidget>(QStringLiteral("Batch_List"))->isHidden());
    }

    void selectionShowsTheSurvey() {
        Window w;
        // The state before any pick: the panel is hidden and the box holds the word "Choice" in
        // place of a batch number.
        QVERIFY(w.find<QWidget>(QStringLiteral("SurveyFrame"))->isHidden());
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("BatchChoice"))->text(), "Choice");
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        w.select(QStringLiteral("031403-A"));
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("BatchChoice"))->text(), "031403-A");
        QCOMPARE(w.label(QStringLiteral("Location")), "Main St");
        QCOMPARE(w.label(QStringLiteral("Stop_Time")), "12:40 AM");
        QCOMPARE(w.label(QStringLiteral("Posted_Speed")), "035");
        QVERIFY(w.find<QLabel>(QStringLiteral("SelectHint"))->isHidden());
        for (const char* shown : {"Batch_List", "SurveyFrame", "StatsFrame", "ReportChoice"}) {
            QVERIFY2(!w.find<QWidget>(QString::fromLatin1(shown))->isHidden(), shown);
        }
        // Asks the tab for the survey as data, beside what its labels show; header and Summary
        // must both belong to the batch picked.
        const ShownSurvey survey = w.main->reportsTab()->shownSurvey();
        QVERIFY(survey.selected);
        QCOMPARE(survey.summary.startDate, "03/14/03");
        QCOMPARE(survey.header.radarMode, "MPH");
    }

    // The click that picks a survey keeps the keyboard on the list: what is
    // typed next never reaches the agency box that every report prints.
    void selectionKeepsTheKeyboardOnTheList() {
        Window w;
        const QString agency = QStringLiteral("County Roads Dept.");
        // Statement and Database are both temporaries here, and live until the end of the whole
        // expression, so run() still has its connection.
        Statement(w.db(), QStringLiteral("INSERT INTO Agency (Admin_Agency) VALUES (?1)"))
            .bind(1, agency)
            .run();
        TableCursor* agencies = w.main->dataSources().agencies;
        // The cursor was filled when the window was made, before the agency was stored. It has to
        // read again for the box to show the name.
        agencies->refresh();
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        w.addHeader(QStringLiteral("031503-B"), QStringLiteral("MPH"), QStringLiteral("Elm"));
        auto* box = w.find<QLineEdit>(QStringLiteral("Text2"));
        QCOMPARE(box->text(), agency);
        // Without an active window QApplication::focusWidget() is null, and the checks on the
        // focus would say nothing.
        QApplication::setActiveWindow(w.main);
        QVERIFY(QTest::qWaitForWindowActive(w.main));

        // A second pick, with the survey panels already shown, as an operator
        // moving from one survey to the next.
        auto* list = w.find<QListWidget>(QStringLiteral("Batch_List"));
        // The order ends on 031403-A, which the checks after the typing rely on.
        for (const QString& batch : {QStringLiteral("031503-B"), QStringLiteral("031403-A")}) {
            w.select(batch);
            QCOMPARE(w.find<QLineEdit>(QStringLiteral("BatchChoice"))->text(), batch);
            QCOMPARE(QApplication::focusWidget(), list);
        }
        // The keys go to whatever widget has the focus, as an operator's would. Had the pick moved
        // it to the agency box, the text would land there and every check below would notice.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x 0"));
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("BatchChoice"))->text(), "031403-A");
        QCOMPARE(box->text(), agency);
        // The box could look right while an edit waits to be written later, so the cursor, the
        // stored row and the value handed to the reports are each checked as well.
        QVERIFY(!agencies->hasPendingEdit());
        Statement stored(w.db(), QStringLiteral("SELECT Admin_Agency FROM Agency"));
        QVERIFY(stored.step());
        QCOMPARE(stored.text(0), agency);
        QCOMPARE(w.main->reportsTab()->shownSurvey().agency, agency);
    }

    void bandCaptionsFollowTheRadarMode() {
        Window w;
        // Before a survey is picked the heading ends in a blank; the headings set by a pick do
        // not.
        QCOMPARE(w.label(QStringLiteral("BandHeading")), "MPH Over Speed Limit ");
        w.addHeader(QStringLiteral("031403-K"), QStringLiteral("KPH"), QStringLiteral("Ring"));
        w.addHeader(QStringLiteral("031403-M"), QStringLiteral("MPH"), QStringLiteral("Lane"));
        // KPH first and MPH after it, so the captions have to change both ways and not merely keep
        // their first texts. The bands are 10 wide for KPH and 5 for MPH, and the last one is
        // open: 51+ and 26+.
        w.select(QStringLiteral("031403-K"));
        QCOMPARE(bandCaptions(w), (QStringList{"KPH Over Speed Limit", "1-10", "11-20", "21-30",
                                               "31-40", "41-50", "51+"}));
        w.select(QStringLiteral("031403-M"));
        QCOMPARE(bandCaptions(w), (QStringList{"MPH Over Speed Limit", "1-5", "6-10", "11-15",
                                               "16-20", "21-25", "26+"}));
    }

    // Every value label of the two survey panels, shown or not, against the
    // stored field it is to show: a label bound to a misspelt or a wrong
    // field shows another text, or none.
    void everyValueLabelShowsItsField() {
        Window w;
        w.addRowWithEveryField(QStringLiteral("Header"), QStringLiteral("031403-A"));
        w.addRowWithEveryField(QStringLiteral("Summary"), QStringLiteral("031403-A"));
        // This second survey has a header and no Summary, so most labels have nothing of their own
        // to show and any text left from the first one would stand out.
        w.addHeader(QStringLiteral("031503-B"), QStringLiteral("MPH"), QStringLiteral("Elm"));
        // Most labels are named after their field, but not all: "Posted_Speed" shows
        // Violation_Alert and "Percent_85" shows 85th_Percentile. Spellings such as "Averge_Over"
        // are those of the stored columns and must stay as they are.
        const QMap<QString, QString> fieldOfLabel = {
            {"Batch_Number", "031403-A"},
            {"Zone", "Header.Zone"},
            {"Location", "Header.Location"},
            {"Posted_Speed", "Header.Violation_Alert"},
            {"Direction", "Header.Direction"},
            {"Alarm_Speed", "Header.Alarm_Speed"},
            {"Blank_Speed", "Header.Blank_Speed"},
            {"radar_mode", "Header.Radar_Mode"},
            {"Field_Setup", "Header.Field_Setup"},
            {"Start_Date", "Summary.Start_Date"},
            {"Stop_Date", "Summary.Stop_Date"},
            {"Start_Time", "Summary.Start_Time"},
            {"Stop_Time", "Summary.Stop_Time"},
            {"Total_Time", "Summary.Total_Time"},
            {"Number_Under", "Summary.Number_Under"},
            {"Number_Over", "Summary.Number_Over"},
            {"Averge_Over", "Summary.Averge_Over"},
            {"Min_Speed", "Summary.Min_Speed"},
            {"Max_Speed", "Summary.Max_Speed"},
            {"Average_Speed", "Summary.Average_Speed"},
            {"Total_Vehicles", "Summary.Total_Vehicles"},
            {"Total_Approach", "Summary.Total_Approach"},
            {"Total_Receeding", "Summary.Total_Receeding"},
            {"Total_Unknown", "Summary.Total_Unknown"},
            {"Pace_Low", "Summary.Pace_Low"},
            {"Pace_High", "Summary.Pace_High"},
            {"Pace_Total", "Summary.Pace_Total"},
            {"Pace_Percent", "Summary.Pace_Percent"},
            {"Percent_85", "Summary.85th_Percentile"},
            {"Over_5", "Summary.Over_5"},
            {"Over_10", "Summary.Over_10"},
            {"Over_15", "Summary.Over_15"},
            {"Over_20", "Summary.Over_20"},
            {"Over_25", "Summary.Over_25"},
            {"Over_26", "Summary.Over_26"},
        };
        // The value labels are the sunken ones; the captions have no frame.
        QList<QLabel*> values;
        for (const char* frame : {"SurveyFrame", "StatsFrame"}) {
            for (QLabel* label :
                 w.find<QWidget>(QString::fromLatin1(frame))->findChildren<QLabel*>()) {
                // Sets the value labels apart by their frame, so a new value label needs the same
                // frame to be found here.
                if (label->frameStyle() == (QFrame::Panel | QFrame::Sunken)) {
                    values << label;
                }
            }
        }
        QStringList names;
        for (const QLabel* label : values) {
            names << label->objectName();
        }
        names.sort();
        QStringList known = fieldOfLabel.keys();
        known.sort();
        // Compares the two sets of names as a whole, so a new value label without an entry in the
        // table fails, and so does an entry whose label is gone.
        QCOMPARE(names, known);

        w.select(QStringLiteral("031403-A"));
        for (const QLabel* label : values) {
            QCOMPARE(label->text(), fieldOfLabel.value(label->objectName()));
        }
        // Another survey shows its own texts, none left from the first.
        w.select(QStringLiteral("031503-B"));
        QCOMPARE(w.label(QStringLiteral("Location")), "Elm");
        // Every text made for the first survey has a dot, as in "Header.Zone", apart from its
        // batch number. The second survey stores no dot anywhere, so a dot found now was left
        // over.
        for (const QLabel* label : values) {
            QVERIFY2(!label->text().contains(QLatin1Char('.')), qPrintable(label->objectName()));
        }
    }

    void headerWithoutSummaryShowsEmptyStatistics() {
        Window w;
        // A survey with a Summary is stored as well, so the empty labels show that its figures,
        // such as the 7 in Number_Under, are not taken for the batch that has none.
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        w.addHeader(QStringLiteral("031503-B"), QStringLiteral("MPH"), QStringLiteral("Elm"));
        w.select(QStringLiteral("031503-B"));
        QCOMPARE(w.label(QStringLiteral("Location")), "Elm");
        QCOMPARE(w.label(QStringLiteral("Number_Under")), QString());
        QCOMPARE(w.label(QStringLiteral("Start_Date")), QString());
    }

    void unopenableDatabaseChangesNothing() {
        Window w;
        w.addHeader(QStringLiteral("031403-A"), QStringLiteral("MPH"), QStringLiteral("One"));
        w.find<QPushButton>(QStringLiteral("SelectSurvey"))->click();
        // The first click has filled the list. Removing the file makes the second one fail, and
        // the list must then keep what it had.
        QVERIFY(QFile::remove(w.folder.databasePath()));
        w.find<QPushButton>(QStringLiteral("SelectSurvey"))->click();
        // One message in all, so the first click gave none and the second told the operator once.
        QCOMPARE(w.messenger.messages().size(), 1);
        QVERIFY(w.messenger.lastText().contains(QStringLiteral("vimbel.mdb")));
        QCOMPARE(w.listed(), QStringList{"031403-A"});
        // SQLite creates a missing file when it opens one by default. An empty database put in
        // place of the lost one would hide the loss, so the file must still be absent.
        QVERIFY(!QFile::exists(w.folder.databasePath()));
    }

    void typingIntoTheChoice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("graphs");
        QTest::newRow("85th percentile report") << "85th Percentile Report" << 1;
        // The text passes through this state on its way to the full name as well, so the graph is
        // to be drawn only when the whole name stands in the box, and then once.
        QTest::newRow("only the start of it") << "85th Percentile" << 0;
        QTest::newRow("another report") << "Traffic Flow Report" << 0;
    }
    void typingIntoTheChoice() {
        QFETCH(QString, typed);
        QFETCH(int, graphs);
        Window w;
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        w.select(QStringLiteral("031403-A"));
        ReportsTab* tab = w.main->reportsTab();
        // The spies are made after the survey is picked, so signals sent while it was being shown
        // are not counted.
        QSignalSpy drawn(tab, &ReportsTab::drawSpeedGraph);
        QSignalSpy preview(tab, &ReportsTab::previewRequested);
        QLineEdit* edit = w.find<QComboBox>(QStringLiteral("Print_choice"))->lineEdit();
        // Emptied and filled by key presses, so the box sees each change of its text as it would
        // from an operator.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        // An editable combo box completes entries by itself by default in Qt. The box has to hold
        // just what was typed, or "85th Percentile" would turn into the full name and draw the
        // graph.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(drawn.count(), graphs);
        QCOMPARE(preview.count(), 0);
        // Typing may draw, but it neither previews nor chooses a report kind; that is left to the
        // print button.
        QVERIFY(!w.app->shared().reportKind);
    }

    // Each choice sets its kind and prepares its report; the grid showed the
    // 15-minute table before.
    void printSelectedReport_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<ReportKind>("kind");  // what ReportKind holds after the click
        QTest::addColumn<int>("speedGraphs");
        QTest::addColumn<int>("volumeGraphs");
        QTest::addColumn<int>("previews");
        QTest::addColumn<QString>("firstBin");
        // The survey starts at 22:20 and its first vehicles pass at 22:21, so its first quarter is
        // 22:15 to 22:30 and its first hour 22:00 to 23:00. Only the hour report is to replace the
        // quarters.
        const QString quarter = QStringLiteral("22:15 - 22:30");
        QTest::newRow("85th percentile")
            << "85th Percentile Report" << ReportKind::Percent85Graph << 1 << 0 << 1 << quarter;
        QTest::newRow("traffic flow")
            << "Traffic Flow Report" << ReportKind::SpeedComparison << 0 << 1 << 1 << quarter;
        QTest::newRow("summary") << "Traffic Summary Report" << ReportKind::ReportSummary << 0 << 0
                                 << 1 << quarter;
        QTest::newRow("15 minutes")
            << "15 Minute Traffic Flow" << ReportKind::Report15min << 0 << 0 << 1 << quarter;
        QTest::newRow("hours") << "Hour Traffic Flow" << ReportKind::ReportHour << 0 << 0 << 1
                               << "22:00 - 23:00";
        // The kind the 15-minute grid left stays.
        QTest::newRow("no such entry")
            << "Hour traffic flow" << ReportKind::Report15min << 0 << 0 << 0 << quarter;
    }
    void printSelectedReport() {
        QFETCH(QString, choice);
        QFETCH(ReportKind, kind);
        QFETCH(int, speedGraphs);
        QFETCH(int, volumeGraphs);
        QFETCH(int, previews);
        QFETCH(QString, firstBin);
        Window w;
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        w.select(QStringLiteral("031403-A"));
        // Fills the table with quarters and sets the kind to Report15min, a known state that the
        // choice below either changes or leaves alone.
        w.find<QPushButton>(QStringLiteral("cmd_15min_grid"))->click();
        ReportsTab* tab = w.main->reportsTab();
        QSignalSpy speed(tab, &ReportsTab::drawSpeedGraph);
        QSignalSpy volume(tab, &ReportsTab::drawVolumeGraph);
        QSignalSpy preview(tab, &ReportsTab::previewRequested);
        // Sets the text without picking an entry, which allows a row such as "Hour traffic flow",
        // where only the capitals differ and nothing may happen. The spies are already in place,
        // so the one speed graph expected for the 85th percentile covers the change of text and
        // the click together.
        w.find<QComboBox>(QStringLiteral("Print_choice"))->setEditText(choice);
        w.find<QPushButton>(QStringLiteral("PrintReport"))->click();
        QCOMPARE(w.app->shared().reportKind, kind);
        QCOMPARE(speed.count(), speedGraphs);
        QCOMPARE(volume.count(), volumeGraphs);
        QCOMPARE(preview.count(), previews);
        // With no preview the spy is empty and first() would have nothing to return, so the
        // argument is looked at only where one is expected.
        if (previews > 0) {
            QCOMPARE(preview.first().first().toBool(), false);  // the main window stays usable
        }
        // The stored table and the grid are both checked, so that neither can be rebuilt without
        // the other.
        QCOMPARE(readBreakdown(w.db()).front().cTime, firstBin);
        QCOMPARE(w.gridCell(0, 1), firstBin);
        QVERIFY(w.messenger.messages().isEmpty());
    }

    void gridButtonsShowTheirTables_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("15 minutes") << "cmd_15min_grid" << ReportKind::Report15min << 14;
        QTest::newRow("hours") << "cmd_hour_grid" << ReportKind::ReportHour << 6;
    }
    void gridButtonsShowTheirTables() {
        QFETCH(QString, button);
        QFETCH(ReportKind, kind);
        QFETCH(int, rows);
        Window w;
        // A button of the test's own, handed to the graphs tab so that its state can be watched.
        // It is declared after the window and so goes before it; as the context of the connection
        // below, it also takes that connection with it.
        QPushButton reset(QStringLiteral("R E S E T"));
        w.main->graphsTab()->setResetButton(&reset);
        QList<bool> resetDuringBuild;
        // Notes whether the button could be pressed at each moment the flow table's cursor moves,
        // which is the only look into the middle of a build that runs inside a single click.
        QObject::connect(w.main->dataSources().flowTable, &TableCursor::currentChanged, &reset,
                         [&] { resetDuringBuild << reset.isEnabled(); });
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        w.select(QStringLiteral("031403-A"));
        // Picking a survey may move the cursor too, and those notes do not belong to the build.
        resetDuringBuild.clear();

        w.find<QPushButton>(button)->click();
        QCOMPARE(w.app->shared().reportKind, kind);
        QVERIFY(!w.find<QWidget>(QStringLiteral("chartframe"))->isHidden());
        QVERIFY(w.find<QWidget>(QStringLiteral("graphframe"))->isHidden());
        QTableView* grid = w.find<QTableView>(QStringLiteral("flex1"));
        QCOMPARE(grid->model()->rowCount(), rows);
        // The last row carries the total in the hour column: all seven vehicles, whichever bin
        // size was asked for.
        QCOMPARE(w.gridCell(rows - 1, 3), "7");
        QStringList headers;
        for (int c = 0; c < 4; ++c) {
            headers << grid->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"Date", "Time Span", "Veh Count", "Hour Total"}));
        QCOMPARE(grid->columnWidth(1), twipsToPixels(1200));
        // Exactly one move of the cursor during the build, with the button disabled at that
        // moment. The next line makes sure it is enabled again afterwards.
        QCOMPARE(resetDuringBuild, QList<bool>{false});
        QVERIFY(reset.isEnabled());
        QVERIFY(w.messenger.messages().isEmpty());
    }

    void gridWithoutASurveyBuildsNothing() {
        Window w;
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        // The survey is stored but never picked. This row shows whether the table was touched: a
        // build that cleared or filled it would not leave just one row.
        Database(w.db()).exec(QStringLiteral("INSERT INTO Breakdown (cTime) VALUES ('kept')"));
        QPushButton reset(QStringLiteral("R E S E T"));
        w.main->graphsTab()->setResetButton(&reset);
        w.find<QPushButton>(QStringLiteral("cmd_hour_grid"))->click();
        QCOMPARE(
            w.messenger.texts(),
            QStringList{"The Database is empty OR you have to select a SURVEY on the second tab."});
        QCOMPARE(readBreakdown(w.db()).size(), size_t(1));
        QVERIFY(reset.isEnabled());
    }

    // Each tab as its operator sees it (the reports tab with a survey
    // picked, so all its controls show): no control covers part of another
    // on the same panel. The panel that fills the tab is its backdrop.
    void noControlOverlapsAnother_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");  // pressed first, where not empty
        QTest::newRow("Import Remote Sign Data") << 0 << QString();
        QTest::newRow("Import Remote Sign Data, a saved download loaded") << 0 << "LoadLog";
        QTest::newRow("View / Print Reports") << 1 << QString();
        QTest::newRow("View Graphs") << 2 << QString();
        QTest::newRow("View Graphs, a grid shown") << 2 << "cmd_hour_grid";
        QTest::newRow("Administration / Setup") << 3 << QString();
    }
    void noControlOverlapsAnother() {
        QFETCH(int, tab);
        QFETCH(QString, button);
        Window w;
        w.addLateEveningSurvey(QStringLiteral("031403-A"));
        // A survey is picked whatever the row, as the grid button builds nothing without one and
        // the reports tab shows its panels only then.
        w.select(QStringLiteral("031403-A"));
        w.main->tabs()->setCurrentIndex(tab);
        if (!button.isEmpty()) {
            w.find<QPushButton>(button)->click();
        }
        // Entered only where the button has brought up the file dialog. The download is copied
        // into the program's folder first, because the dialog is given a bare file name.
        if (RawFileDialog* files = w.main->importTab()->rawFileDialog()) {
            QVERIFY(QFile::copy(QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"),
                                w.folder.filePath(QStringLiteral("survey_example.svy"))));
            files->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText("survey_example.svy");
            files->findChild<QPushButton*>(QStringLiteral("File"))->click();
            QVERIFY2(w.messenger.messages().isEmpty(), qPrintable(w.messenger.lastText()));
            QVERIFY(w.find<QWidget>(QStringLiteral("txtTerm"))->isVisible());
        }
        const auto* page = qobject_cast<const TabPage*>(w.main->tabs()->widget(tab));
        // isVisible is wanted here, unlike isHidden elsewhere: the page must really be on screen,
        // or its controls might not have been laid out when their places are compared.
        QVERIFY(page != nullptr && page->isVisible());
        const QStringList found = overlappingSiblings(page->panel());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // At its first size each window shows its whole text: the lines the text
    // takes at the label's width fit the label, and the label the window;
    // also where the program's font is missing and a wider one stands in.
    void informationTextFitsItsWindow_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("family");  // the program's own where empty
        QTest::newRow("pace") << "PaceButton"
                              << "pace_description" << QString();
        QTest::newRow("85th percentile") << "PercentButton"
                                         << "percent" << QString();
        QTest::newRow("pace, wide font") << "PaceButton"
                                         << "pace_description"
                                         << "DejaVu Sans";
        QTest::newRow("85th percentile, wide font") << "PercentButton"
                                                    << "percent"
                                                    << "DejaVu Sans";
    }
    void informationTextFitsItsWindow() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(QString, family);
        Window w;
        // The window takes its font when first shown.
        const QFont programFont = QApplication::font();
        // The font belongs to the whole application, so it is put back on every way out, a failed
        // check included; otherwise the tests after this one would be laid out in the wide font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(programFont); });
        if (!family.isEmpty()) {
            QApplication::setFont(QFont(family, programFont.pointSize()));
        }
        w.find<QPushButton>(button)->click();
        auto* shown = w.main->findChild<QWidget*>(window);
        QVERIFY(shown != nullptr && shown->isVisible());
        const auto* text = shown->findChild<QLabel*>(QStringLiteral("Text"));
        // contentsRect leaves out the frame but not the label's own margin, so that is taken off
        // on all four sides to get the room the text really has.
        const QRect room = text->contentsRect().marginsRemoved(
            QMargins(text->margin(), text->margin(), text->margin(), text->margin()));
        // The height of 100000 is there only so that it never limits the text; the width is the
        // label's, and the wrapping then decides how many lines are needed. The width is compared
        // too, since one long word cannot be wrapped and may stick out.
        const QRect needed = QFontMetrics(text->font())
                                 .boundingRect(QRect(0, 0, room.width(), 100000),
                                               Qt::TextWordWrap | text->alignment(), text->text());
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(QStringLiteral("the text takes %1x%2, the label has %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
        // The label's place is given in the coordinates of its parent, which is why it is compared
        // with the window's rect() and not with its geometry().
        QVERIFY(shown->rect().contains(text->geometry()));
        const auto* hide = shown->findChild<QPushButton*>(QStringLiteral("HideButton"));
        QVERIFY(shown->rect().contains(hide->geometry()));
        QVERIFY(!hide->geometry().intersects(text->geometry()));
    }

    void informationWindows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hideText");
        QTest::addColumn<QString>("ending");
        // The texts are compared to their very end, so the blank that closes the second one is
        // part of what is expected. The two windows also name their button differently, "Close"
        // and "Hide".
        QTest::newRow("pace") << "PaceButton"
                              << "pace_description"
                              << "Pace"
                              << "Close"
                              << "legalizes the vast majority of motorists.";
        QTest::newRow("85th percentile")
            << "PercentButton"
            << "percent"
            << "85th Percentile"
            << "Hide"
            << "motorists.  About 70% of motorists travel in a 10-mph grouping (called the "
               "\"pace\"), which generally covers all but the fastest 15% and the slowest 15%. ";
    }
    void informationWindows() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QString, hideText);
        QFETCH(QString, ending);
        Window w;
        w.find<QPushButton>(button)->click();
        auto* shown = w.main->findChild<QWidget*>(window);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowTitle(), caption);
        QVERIFY(shown->findChild<QLabel*>(QStringLiteral("Text"))->text().endsWith(ending));
        // The window only informs and does not lock the main window, so it can stay open beside
        // the reports.
        QVERIFY(w.main->isEnabled());
        auto* hide = shown->findChild<QPushButton*>(QStringLiteral("HideButton"));
        QCOMPARE(hide->text(), hideText);
        hide->click();
        QVERIFY(!shown->isVisible());
        // The button hides the window and does not destroy it: a second press has to bring back
        // the same object, and no second window may be made.
        w.find<QPushButton>(button)->click();
        QCOMPARE(w.main->findChild<QWidget*>(window), shown);
        QVERIFY(shown->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need before the first Window is made.
QTEST_MAIN(ReportsTabTest)
#include "test_reports_tab.moc"
