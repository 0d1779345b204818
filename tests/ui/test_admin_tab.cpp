// The administration tab: the agency and officer lists on their tables, the
// field setup panel and the way to database management.
#include "button_caption.h"
#include "running_program.h"
#include "stats/text_limits.h"
#include "store/database.h"
#include "test_server.h"
#include "ui/admin_tab.h"
#include "ui/application.h"
#include "ui/database_maintenance_dialog.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace vimbel;

namespace {

// Drives the running program's main window with simulated clicks and keys, then compares what the
// widgets show, what the database holds and which messages the operator got. A test usually seeds
// its tables by path first, then calls start(), which sets the main_ pointer that child() and
// click() depend on. Most tests take their rows from a function with the same name ending in
// _data, and the agency and officer halves share test bodies through a Half value. The program is
// built anew before each row and torn down after it, so rowids in the expected texts count from 1.
QString nameFieldOf(const QString& table) {
    return table == QLatin1String("Agency") ? QStringLiteral("Admin_Agency")
                                            : QStringLiteral("Admin_Officer");
}

// Inserts in list order, so in an empty table the first name gets rowid 1, the second rowid 2, and
// so on; expected texts such as "2 City" rest on that. Called before start(), it leaves the first
// name as the row the view opens on.
void storeNames(const QString& path, const QString& table, const QStringList& names) {
    Database db = Database::open(path);
    // Table and field names cannot be bound as parameters, so they are quoted into the text. The
    // name itself is bound, so an apostrophe as in O'Brien needs no escaping here.
    Statement add(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?1)")
                          .arg(quoteIdentifier(table), quoteIdentifier(nameFieldOf(table))));
    for (const QString& name : names) {
        add.bind(1, name);
        add.run();
    }
}

// Each stored name in stored order, with its rowid: "1 Twin".
QStringList storedRows(const QString& path, const QString& table) {
    // Reads through a connection of its own, so it sees what has reached the database and not an
    // edit still waiting in the program's input box. Several tests call it before and after the
    // view leaves a row to tell the two apart.
    Database db = Database::open(path);
    // The two-argument arg() fills %1 with the table and %2 with the field whatever their order in
    // the text, and in one pass, so a percent sign in one value is not taken for a place marker.
    Statement q(db, QStringLiteral("SELECT rowid, %2 FROM %1 ORDER BY rowid")
                        .arg(quoteIdentifier(table), quoteIdentifier(nameFieldOf(table))));
    QStringList rows;
    while (q.step()) {
        // A missing name is written as "<null>" so that it cannot be mistaken for a stored empty
        // text. The name is filled in last, so a "%1" inside it would stay as it is.
        rows << QStringLiteral("%1 %2").arg(q.integer(0)).arg(q.isNull(1) ? "<null>" : q.text(1));
    }
    return rows;
}

// A row without a name, as an earlier version of the program could leave.
void storeNameless(const QString& path, const QString& table) {
    Database db = Database::open(path);
    // The temporary statement ends with this line, before db closes, because db is declared first
    // and lives to the end of the function.
    Statement(db, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)))
        .run();
}

// Typed key by key, as the operator types it, letters past Latin-1 too.
void typeText(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        // The line edit inserts the text carried by the event, so no key code is needed for
        // letters such as Æ or 東. One event is sent for each UTF-16 unit, and a box that refuses
        // excess keys therefore refuses them one by one.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Emptied as the operator empties it: all of it selected, then Backspace.
void eraseText(QWidget* box) {
    // Key events count as the operator's editing and make the line edit emit textEdited; clear()
    // or setText() would change the text without that signal and so test another path.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
}

QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

void clickEntry(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    // An entry outside the visible part has a rectangle outside the viewport, and a click there
    // would miss it. Item views take mouse events on their viewport, and visualItemRect() is in
    // the viewport's coordinates.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The controls of one half of the name lists.
struct Half {
    // Picks the name column through nameFieldOf(), and tests compare it with kAgency.table to know
    // which half they are running.
    QString table;
    // This and the next four fields are Qt object names, looked up through child(); a renamed
    // control makes that lookup return null.
    QString refresh;
    QString list;
    QString input;
    QString add;
    QString remove;
    // The name that a refresh stores and lists when the table has no rows.
    QString placeholder;
    QString reportBox;  // the box on tab 2 whose text the reports print
};

// The agency half. Its refresh, list and button names follow no common pattern with the officer
// half's, so they are spelled out here and not derived from the table name.
const Half kAgency{QStringLiteral("Agency"),        QStringLiteral("Update"),
                   QStringLiteral("List1"),         QStringLiteral("InputAgency"),
                   QStringLiteral("Command17"),     QStringLiteral("Delete"),
                   QStringLiteral("(Agency Name)"), QStringLiteral("Text2")};
const Half kOfficer{QStringLiteral("Officer"),        QStringLiteral("Update2"),
                    QStringLiteral("List2"),          QStringLiteral("InputOfficer"),
                    QStringLiteral("Command18"),      QStringLiteral("Delete2"),
                    QStringLiteral("(Officer Name)"), QStringLiteral("Text3")};

}  // namespace

// Lets QTest::addColumn and QFETCH carry a Half. The macro specializes a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Half)

class AdminTabTest : public QObject {
    Q_OBJECT

  private:
    // Owns the whole program under test, including its folder, messenger and application;
    // resetting it ends them all.
    std::unique_ptr<testing::RunningProgram> program_;
    // Not owned: the window belongs to the program, so this pointer must be replaced or cleared
    // whenever the window or the application goes.
    MainWindow* main_ = nullptr;

    // Brings the program up and sets main_. An empty server name leaves the program on its own
    // database file. The result is false when the window does not become active in time, so
    // callers wrap the call in QVERIFY.
    bool start(const QString& server = {}) {
        program_->start();
        if (!server.isEmpty()) {
            // The database is chosen before the window is shown, because the window's views open
            // on the database in use at that moment.
            program_->app->useDatabase(server);
        }
        main_ = program_->showMainWindow(3);
        main_->activateWindow();
        // Without an active window QApplication::focusWidget() returns null, and the checks of
        // where the focus went could not hold.
        return QTest::qWaitForWindowActive(main_);
    }
    // Finds a control by object name and type together. A name that belongs to another type gives
    // null, which fieldSetupTextsAreHeldToTheirLimits uses to tell a combo box from a plain line
    // edit.
    template <typename T>
    T* child(const QString& name) const {
        return main_->findChild<T*>(name);
    }
    // Clicks a button as the operator would, after checking that it exists and is enabled. A
    // failed check marks the test as failed but returns from this function alone; the calling test
    // carries on with its next line.
    void click(const QString& button) const {
        auto* b = child<QPushButton>(button);
        QVERIFY2(b != nullptr, qPrintable(button));
        // A disabled button ignores the click, and the test would then fail later at a check that
        // says nothing about the button.
        QVERIFY2(b->isEnabled(), qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Usable as soon as init() has run, so tables can be filled before the window opens.
    QString db() const { return program_->folder.databasePath(); }
    // Gives a test one row for each half, in a column named "half" that the body reads back with
    // QFETCH.
    static void addHalves() {
        QTest::addColumn<Half>("half");
        QTest::newRow("agency") << kAgency;
        QTest::newRow("officer") << kOfficer;
    }

  private slots:
    // Qt Test runs this before each data row, not just once for each test function, so no row sees
    // the names stored by another.
    void init() { program_ = std::make_unique<testing::RunningProgram>(); }
    void cleanup() {
        // Runs after a failed row too. The program goes first and takes the window with it; main_
        // is then cleared so that it does not point at a destroyed window.
        program_.reset();
        main_ = nullptr;
    }

    void firstRefreshStoresThePlaceholder_data() { addHalves(); }
    void firstRefreshStoresThePlaceholder() {
        QFETCH(Half, half);
        QVERIFY(start());
        // The list is not filled when the window opens; it waits for the refresh button.
        QVERIFY(entries(child<QListWidget>(half.list)).isEmpty());
        click(half.refresh);
        // The second refresh finds the placeholder already stored, so the table is no longer empty
        // and no second row is added.
        click(half.refresh);
        QCOMPARE(entries(child<QListWidget>(half.list)), QStringList{half.placeholder});
        QCOMPARE(storedRows(db(), half.table), QStringList{"1 " + half.placeholder});
        QCOMPARE(child<QLineEdit>(half.input)->text(), half.placeholder);
        QVERIFY(program_->messenger.messages().isEmpty());
    }

    void startsOnTheFirstRowsWithEmptyLists() {
        storeNames(db(), kAgency.table, {QStringLiteral("County"), QStringLiteral("City")});
        storeNames(db(), kOfficer.table, {QStringLiteral("Lee"), QStringLiteral("Kim")});
        QVERIFY(start());
        QCOMPARE(child<QLineEdit>(kAgency.input)->text(), QStringLiteral("County"));
        QCOMPARE(child<QLineEdit>(kOfficer.input)->text(), QStringLiteral("Lee"));
        // Delete depends on a chosen list entry, not on the view, which already stands on a row
        // here.
        for (const Half& half : {kAgency, kOfficer}) {
            QVERIFY(entries(child<QListWidget>(half.list)).isEmpty());
            QVERIFY(!child<QPushButton>(half.remove)->isEnabled());
        }
        // A choice is not remembered when the window is built anew.
        click(kAgency.refresh);
        clickEntry(child<QListWidget>(kAgency.list), 1);
        QCOMPARE(main_->dataSources().agencies->firstField().toString(), QStringLiteral("City"));
        // The old window is gone after this call, so main_ is taken anew before it is used again.
        // The new view starts on the first stored row, County, though City was chosen before.
        program_->app->unloadMainWindow();
        main_ = program_->app->showMainWindow();
        QCOMPARE(main_->dataSources().agencies->firstField().toString(), QStringLiteral("County"));
        QVERIFY(!child<QPushButton>(kAgency.remove)->isEnabled());
    }

    void clickMakesTheNameCurrent_data() { addHalves(); }
    void clickMakesTheNameCurrent() {
        QFETCH(Half, half);
        const bool agency = half.table == kAgency.table;
        // The apostrophe checks that the row is found by its name even when the name holds a quote
        // character.
        storeNames(db(), half.table, {QStringLiteral("Smith"), QStringLiteral("O'Brien")});
        QVERIFY(start());
        // Watched from before the refresh, so the count of one below also shows that filling the
        // list announces no choice.
        QSignalSpy chosen(main_->adminTab(),
                          agency ? &AdminTab::agencyChosen : &AdminTab::officerChosen);
        click(half.refresh);
        auto* list = child<QListWidget>(half.list);
        clickEntry(list, 1);
        auto* input = child<QLineEdit>(half.input);
        QCOMPARE(input->text(), QStringLiteral("O'Brien"));
        // The box and the view are checked separately: the box could show the clicked text while
        // the view still stood on another row.
        const TableCursor* view =
            agency ? main_->dataSources().agencies : main_->dataSources().officers;
        QCOMPARE(view->firstField().toString(), QStringLiteral("O'Brien"));
        QVERIFY(child<QPushButton>(half.remove)->isEnabled());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("O'Brien"));
        // The agency name box takes the focus; the officer list keeps it.
        QCOMPARE(QApplication::focusWidget(), agency ? static_cast<QWidget*>(input) : list);
        QVERIFY(program_->messenger.messages().isEmpty());
    }

    // A typed name the row refuses (its view stands where a deleted row was)
    // is reported: it is in the box but not in the row.
    void aTypedNameTheRowRefusesIsReported() {
        storeNames(db(), kAgency.table, {QStringLiteral("County"), QStringLiteral("City")});
        QVERIFY(start());
        // Deletes the row directly through the view, without the tab's Delete button, so the view
        // stays where the row was and the box has no row to write to.
        main_->dataSources().agencies->deleteCurrent();
        auto* input = child<QLineEdit>(kAgency.input);
        input->setFocus();
        // A single key, so that exactly one message is expected.
        QTest::keyClicks(input, QStringLiteral("X"));
        QCOMPARE(program_->messenger.messages().size(), 1);
        QVERIFY2(program_->messenger.lastText().startsWith(
                     QStringLiteral("What was typed could not be kept in the Agency table.\n")),
                 qPrintable(program_->messenger.lastText()));
        // The refused letter must not land in the neighbouring row either: City keeps rowid 2 and
        // its name.
        QCOMPARE(storedRows(db(), kAgency.table), QStringList{"2 City"});
    }

    // A click finds its row by name, and the first stored match wins. The entry at index 2 comes
    // from rowid 3, yet deleting after the click removes rowid 1, leaving "2 Other" and "3 Twin".
    void twinNamesChooseAndDeleteTheFirst() {
        storeNames(db(), kAgency.table,
                   {QStringLiteral("Twin"), QStringLiteral("Other"), QStringLiteral("Twin")});
        QVERIFY(start());
        click(kAgency.refresh);
        clickEntry(child<QListWidget>(kAgency.list), 2);
        click(kAgency.remove);
        QCOMPARE(storedRows(db(), kAgency.table), (QStringList{"2 Other", "3 Twin"}));
        QCOMPARE(entries(child<QListWidget>(kAgency.list)), (QStringList{"Other", "Twin"}));
        // With rowid 1 gone, the view stands on the first row left. Nothing in the list is chosen
        // any more, so Delete is off again.
        QCOMPARE(child<QLineEdit>(kAgency.input)->text(), QStringLiteral("Other"));
        QVERIFY(!child<QPushButton>(kAgency.remove)->isEnabled());
    }

    void deletingTheOnlyNameLeavesThePlaceholder_data() { addHalves(); }
    void deletingTheOnlyNameLeavesThePlaceholder() {
        QFETCH(Half, half);
        storeNames(db(), half.table, {QStringLiteral("Only")});
        QVERIFY(start());
        click(half.refresh);
        clickEntry(child<QListWidget>(half.list), 0);
        // Deleting refreshes the list as well. That refresh finds an empty table and stores the
        // placeholder, just as a first refresh does.
        click(half.remove);
        QCOMPARE(entries(child<QListWidget>(half.list)), QStringList{half.placeholder});
        // Counts the rows without naming a rowid, since what matters is that one row stands in for
        // the deleted one.
        QCOMPARE(storedRows(db(), half.table).size(), 1);
        QCOMPARE(child<QLineEdit>(half.input)->text(), half.placeholder);
        QVERIFY(!child<QPushButton>(half.remove)->isEnabled());
    }

    void addedNameIsStoredAndListedLast_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("listed");
        const QString name = QStringLiteral("Sgt. O'Neil");
        QTest::newRow("after others")
            << QStringList{"Adams", "Baker"} << QStringList{"Adams", "Baker", name};
        // The typed name is stored before the refresh looks: no placeholder.
        QTest::newRow("into an empty table") << QStringList{} << QStringList{name};
    }
    // Add empties the box and gives it the focus, and the typed name is written when the refresh
    // makes the view leave the new row. The last entry of "listed" is the name to type.
    void addedNameIsStoredAndListedLast() {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, listed);
        storeNames(db(), kOfficer.table, stored);
        QVERIFY(start());
        click(kOfficer.add);
        auto* input = child<QLineEdit>(kOfficer.input);
        QCOMPARE(QApplication::focusWidget(), input);
        QVERIFY(input->text().isEmpty());
        QTest::keyClicks(input, listed.last());
        click(kOfficer.refresh);
        QCOMPARE(entries(child<QListWidget>(kOfficer.list)), listed);
        QCOMPARE(storedRows(db(), kOfficer.table).size(), listed.size());
        // The refresh takes the view back to the first row: Adams when others were stored, and the
        // new name itself when the table was empty.
        QCOMPARE(input->text(), listed.first());
    }

    void typedEditIsStoredWhenTheViewLeaves_data() {
        QTest::addColumn<bool>("byListClick");
        QTest::newRow("refresh") << false;
        QTest::newRow("list click") << true;
    }
    // An edit stays in the box until the view moves, and either way of moving it must write the
    // edit to the row it was typed in, not to the row the view moves to.
    void typedEditIsStoredWhenTheViewLeaves() {
        QFETCH(bool, byListClick);
        storeNames(db(), kAgency.table, {QStringLiteral("Old"), QStringLiteral("Other")});
        QVERIFY(start());
        click(kAgency.refresh);
        // The refresh left the cursor behind "Old", so typing "shire" gives "Oldshire".
        QTest::keyClicks(child<QLineEdit>(kAgency.input), QStringLiteral("shire"));
        // Nothing is stored yet while the view is still on the row.
        QCOMPARE(storedRows(db(), kAgency.table), (QStringList{"1 Old", "2 Other"}));
        if (byListClick) {
            clickEntry(child<QListWidget>(kAgency.list), 1);
        } else {
            click(kAgency.refresh);
            QCOMPARE(entries(child<QListWidget>(kAgency.list)), (QStringList{"Oldshire", "Other"}));
        }
        QCOMPARE(storedRows(db(), kAgency.table), (QStringList{"1 Oldshire", "2 Other"}));
    }

    // The blank list entry stands for a row whose name is missing, and a click on it has to reach
    // that row. Were it not matched, the view would stay on Alpha and Delete would remove the
    // wrong row.
    void blankEntryChoosesTheRowWithoutAName() {
        storeNames(db(), kAgency.table, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
        storeNameless(db(), kAgency.table);
        QVERIFY(start());
        click(kAgency.refresh);
        auto* list = child<QListWidget>(kAgency.list);
        QCOMPARE(entries(list), (QStringList{"Alpha", "Beta", ""}));
        clickEntry(list, 2);
        click(kAgency.remove);
        QCOMPARE(storedRows(db(), kAgency.table), (QStringList{"1 Alpha", "2 Beta"}));
    }

    // A name typed and then added, or added and then typed, is stored as
    // typed after the names there are; typed first, it is at once the
    // current name the reports print, and the name it was typed over stays.
    void aNameIsAddedTypedBeforeOrAfterAdd_data() {
        QTest::addColumn<Half>("half");
        QTest::addColumn<bool>("typedFirst");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QString plain = QStringLiteral("Metro Police");
        // Holds both kinds of quote, a statement end and a comment mark. It comes back unchanged,
        // with County and City still in place, only if it is handled as a value and never as part
        // of the SQL text.
        const QString odd = QStringLiteral("O'Brien \"Jr\"'); DELETE FROM Agency; --");
        const QString foreign = QStringLiteral("Politi Ærø Øst 東京 Ĳssel");
        // The phrase is 17 characters, so ten of them give 170 to cut from. Cut at 100 the text
        // ends in "Divisio" and not in a blank, so trimming would not change it.
        const QString whole = QStringLiteral("Traffic Division ").repeated(10).left(100);
        const QString longer = QStringLiteral("Traffic Division ").repeated(10).left(104);
        QTest::newRow("agency typed, then Add") << kAgency << true << plain << plain;
        QTest::newRow("agency Add, then typed") << kAgency << false << plain << plain;
        QTest::newRow("officer typed, then Add") << kOfficer << true << plain << plain;
        QTest::newRow("officer Add, then typed") << kOfficer << false << plain << plain;
        QTest::newRow("quotes and SQL") << kAgency << true << odd << odd;
        QTest::newRow("other scripts") << kOfficer << false << foreign << foreign;
        QTest::newRow("at the limit") << kAgency << true << whole << whole;
        // 104 characters are typed and the first 100 are kept, so the last four keys are refused.
        QTest::newRow("past the limit") << kOfficer << true << longer << longer.left(100);
    }
    void aNameIsAddedTypedBeforeOrAfterAdd() {
        QFETCH(Half, half);
        QFETCH(bool, typedFirst);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        storeNames(db(), half.table, {QStringLiteral("County"), QStringLiteral("City")});
        QVERIFY(start());
        click(half.refresh);
        auto* input = child<QLineEdit>(half.input);
        auto* reportBox = child<QLineEdit>(half.reportBox);
        QVERIFY(input != nullptr && reportBox != nullptr);
        const QStringList before{"1 County", "2 City"};
        if (typedFirst) {
            input->setFocus();
            eraseText(input);
            typeText(input, typed);
            click(half.add);
            // Add with a typed name stores it as a new row at once, and County, the name it was
            // typed over, keeps its row. The box and the report box both move to the new name.
            QCOMPARE(storedRows(db(), half.table), before + QStringList{"3 " + stored});
            QCOMPARE(input->text(), stored);
            QCOMPARE(reportBox->text(), stored);
            QCOMPARE(QApplication::focusWidget(), input);
        } else {
            click(half.add);
            QCOMPARE(QApplication::focusWidget(), input);
            QVERIFY(input->text().isEmpty());
            // The emptied box does not blank the reports: they keep the current name while the new
            // one is being typed.
            QCOMPARE(reportBox->text(), QStringLiteral("County"));
            typeText(input, typed);
            QCOMPARE(storedRows(db(), half.table), before);
        }
        const QStringList listed{"County", "City", stored};
        // When the name was typed first, Add has already refreshed the list. In the other order
        // the list learns of the name at the next refresh.
        if (typedFirst) {
            QCOMPARE(entries(child<QListWidget>(half.list)), listed);
        }
        click(half.refresh);
        QCOMPARE(entries(child<QListWidget>(half.list)), listed);
        // The refresh must not store the name a second time after Add has done so; either order
        // ends with one new row, rowid 3.
        QCOMPARE(storedRows(db(), half.table), before + QStringList{"3 " + stored});
        const TextLimit& limit = half.table == kAgency.table ? kAgencyLimit : kOfficerLimit;
        // One message is expected for each refused key: 104 - 100 = 4 for the row past the limit,
        // and an empty list for the others, where the typed and stored texts are equally long.
        QCOMPARE(program_->messenger.texts(),
                 QStringList(typed.size() - stored.size(), tooLongMessage(limit)));
    }

    // "Add" with nothing typed, or only blanks, or a name rubbed out: no row
    // is stored, no name is changed, and the reports keep the current name.
    void blankNamesAreNotStored_data() {
        QTest::addColumn<Half>("half");
        // The steps run in order. "add", "erase" and "blanks" are commands to the test body, and
        // another text, such as "X", is typed as it stands.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("Add, nothing typed") << kAgency << QStringList{"add"};
        QTest::newRow("Add, blanks typed") << kAgency << QStringList{"add", "blanks"};
        QTest::newRow("Add, typed and rubbed out") << kAgency << QStringList{"add", "X", "erase"};
        QTest::newRow("name rubbed out, Add") << kAgency << QStringList{"erase", "add"};
        QTest::newRow("blanks over the name, Add")
            << kAgency << QStringList{"erase", "blanks", "add"};
        QTest::newRow("Add twice") << kAgency << QStringList{"add", "add"};
        QTest::newRow("officer: Add, blanks typed") << kOfficer << QStringList{"add", "blanks"};
        QTest::newRow("officer: name rubbed out, Add") << kOfficer << QStringList{"erase", "add"};
    }
    void blankNamesAreNotStored() {
        QFETCH(Half, half);
        QFETCH(QStringList, steps);
        storeNames(db(), half.table, {QStringLiteral("County"), QStringLiteral("City")});
        QVERIFY(start());
        click(half.refresh);
        auto* list = child<QListWidget>(half.list);
        // The second name is chosen, not the first, so that keeping the current name can be told
        // from falling back to the first row.
        clickEntry(list, 1);
        auto* input = child<QLineEdit>(half.input);
        auto* reportBox = child<QLineEdit>(half.reportBox);
        QCOMPARE(reportBox->text(), QStringLiteral("City"));
        input->setFocus();
        for (const QString& step : steps) {
            if (step == QLatin1String("add")) {
                click(half.add);
            } else if (step == QLatin1String("erase")) {
                eraseText(input);
            } else {
                typeText(input, step == QLatin1String("blanks") ? QStringLiteral("   ") : step);
            }
        }
        // Whatever was done in the name box, the report box still holds the chosen name, even when
        // that name was rubbed out on the way.
        QCOMPARE(reportBox->text(), QStringLiteral("City"));
        const QStringList before{"1 County", "2 City"};
        QCOMPARE(storedRows(db(), half.table), before);
        // The list's refresh stores what was typed: nothing here.
        click(half.refresh);
        QCOMPARE(entries(list), (QStringList{"County", "City"}));
        QCOMPARE(storedRows(db(), half.table), before);
        QVERIFY(program_->messenger.messages().isEmpty());
    }

    // Each input and button of the lists has a name of its own for a screen
    // reader, and Tab goes through a half from top to bottom.
    void theListsAreNamedAndTabbedInOrder() {
        QVERIFY(start());
        // Pairs of object name and spoken name, listed in the order in which Tab should reach
        // them. The expected order is built from this array, so moving a line here changes what
        // the test demands.
        const std::pair<const char*, const char*> spoken[] = {
            {"InputAgency", "Agency (Report Headings)"},
            {"Update", "List the agencies"},
            {"List1", "Agencies"},
            {"Command17", "Add Agency"},
            {"Delete", "Delete Agency"},
            {"InputOfficer", "Officer (Preparing Reports)"},
            {"Update2", "List the officers"},
            {"List2", "Officers"},
            {"Command18", "Add Officer"},
            {"Delete2", "Delete Officer"}};
        QStringList expectedOrder;
        for (const auto& [name, words] : spoken) {
            auto* widget = child<QWidget>(QString::fromLatin1(name));
            QVERIFY2(widget != nullptr, name);
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                     QString::fromUtf8(words));
            // Tab passes over disabled widgets, so they are left out of the expected order: ten
            // controls less the two delete buttons makes eight.
            if (widget->isEnabled()) {
                expectedOrder << QString::fromLatin1(name);
            }
        }
        // Both delete buttons are off until a name is chosen.
        QCOMPARE(expectedOrder.size(), 8);
        child<QLineEdit>(kAgency.input)->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Each Tab goes to the widget that has the focus at that moment. The first name is already
        // in the list, so seven presses complete the eight.
        while (order.size() < expectedOrder.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, expectedOrder);
    }

    void fieldSetupPrintAsksForThePreview_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<ReportKind>("reportKind");
        QTest::newRow("filled in") << "Command19"
                                   << "Print Filled In Form" << ReportKind::FieldSetup;
        QTest::newRow("blank") << "Command20"
                               << "Print Blank Form" << ReportKind::FieldSetup2;
    }
    // The button records which form is wanted in the shared state and then emits the request once.
    // The window is disabled by then, so the operator cannot go on working in it behind the
    // preview.
    void fieldSetupPrintAsksForThePreview() {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(ReportKind, reportKind);
        QVERIFY(start());
        QSignalSpy preview(main_->adminTab(), &AdminTab::previewRequested);
        QCOMPARE(testing::captionOf(child<QPushButton>(button)), caption);
        click(button);
        QCOMPARE(program_->app->shared().reportKind, reportKind);
        QVERIFY(!main_->isEnabled());
        QCOMPARE(preview.count(), 1);
    }

    void fieldSetupStartsWithItsInitialTexts_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        for (const char* name : {"SetDate", "SetTime", "SetCode", "SetLocation", "SetDirection",
                                 "SetZone", "SetLimit", "SetCutoff", "SetAlarm", "SetName"}) {
            QTest::newRow(name) << name << "";
        }
        QTest::newRow("SetID") << "SetID"
                               << "A";
        QTest::newRow("SetMin") << "SetMin"
                                << "5";
        QTest::newRow("SetMax") << "SetMax"
                                << "200";
    }
    void fieldSetupStartsWithItsInitialTexts() {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QVERIFY(start());
        auto* widget = child<QWidget>(input);
        QVERIFY(widget);
        // Some inputs are editable combo boxes and the others plain line edits, so the text is
        // read according to the type found.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->currentText(), text);
        } else {
            QCOMPARE(qobject_cast<QLineEdit*>(widget)->text(), text);
        }
    }

    void fieldSetupInputsCarryWhatWasTyped() {
        QVERIFY(start());
        // Typing stops at the sheet's 36 characters, and the operator is told.
        child<QLineEdit>(QStringLiteral("SetLocation"))->setFocus();
        QTest::keyClicks(child<QLineEdit>(QStringLiteral("SetLocation")),
                         QStringLiteral("Main Street at the Old Mill Road Bridge"));
        // The text has 39 characters and the box holds 36, so the keys "d", "g" and "e" are
        // refused with one message each, and "Bri" is what stays of "Bridge".
        QCOMPARE(program_->messenger.texts(), QStringList(3, tooLongMessage(kSetupLocationLimit)));
        auto* zone = child<QComboBox>(QStringLiteral("SetZone"));
        QCOMPARE(zone->count(), 11);
        zone->setCurrentIndex(zone->findText(QStringLiteral("Parks & Rec")));
        auto* direction = child<QComboBox>(QStringLiteral("SetDirection"));
        QCOMPARE(direction->itemText(7), QStringLiteral("NW"));
        // Typed into a combo box that also offers a list of directions; the whole typed word has
        // to come back, not a list entry.
        QTest::keyClicks(direction, QStringLiteral("Northbound"));
        QTest::keyClicks(child<QComboBox>(QStringLiteral("SetID")), QStringLiteral("Q"));
        QTest::keyClicks(child<QLineEdit>(QStringLiteral("SetLimit")), QStringLiteral("35"));
        const FieldSetupInputs inputs = main_->adminTab()->fieldSetupInputs();
        QCOMPARE(inputs.location, QStringLiteral("Main Street at the Old Mill Road Bri"));
        QCOMPARE(inputs.zone, QStringLiteral("Parks & Rec"));
        QCOMPARE(inputs.direction, QStringLiteral("Northbound"));
        QCOMPARE(inputs.postedLimit, QStringLiteral("35"));
        // The untouched inputs are handed over with their initial texts, and a box left empty
        // comes back as an empty text.
        QCOMPARE(inputs.minimumRadar, QStringLiteral("5"));
        QCOMPARE(inputs.maximumRadar, QStringLiteral("200"));
        QVERIFY(inputs.performedBy.isEmpty());
    }

    // The sheet prints the direction as typed: the list may suggest an
    // entry, never put one in place of the typed text.
    void fieldSetupDirectionIsKeptAsTyped_data() {
        QTest::addColumn<QString>("typed");
        for (const char* typed : {"South", "North", "East", "south", "Southbound"}) {
            QTest::newRow(typed) << typed;
        }
    }
    // Types a direction and then reads the inputs as the sheet would get them. The rows cover
    // whole words, a lower-case one and a longer word that starts like another.
    void fieldSetupDirectionIsKeptAsTyped() {
        QFETCH(QString, typed);
        QVERIFY(start());
        auto* direction = child<QComboBox>(QStringLiteral("SetDirection"));
        direction->setFocus();
        QTest::keyClicks(direction, typed);
        // Return, and the loss of focus on the next line, are the moments at which an editable
        // combo box may match its text against the list, so the typed text has to survive both.
        QTest::keyClick(direction, Qt::Key_Return);
        child<QLineEdit>(QStringLiteral("SetName"))->setFocus();
        QCOMPARE(main_->adminTab()->fieldSetupInputs().direction, typed);
    }

    // A name longer than the reports print is refused at its box, typed
    // into tab 4's lists or tab 2's boxes, and nothing of it is stored; one
    // at the limit is stored whole.
    void namesAreHeldToTheirLimits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("extra");  // characters past the limit
        for (const char* box : {"InputAgency", "Text2", "InputOfficer", "Text3"}) {
            // InputAgency and Text2 show the same agency name on different tabs, and InputOfficer
            // and Text3 the officer's, so two boxes share each table.
            const QString table = QByteArray(box).contains("Agency") || QByteArray(box) == "Text2"
                                      ? QStringLiteral("Agency")
                                      : QStringLiteral("Officer");
            QTest::newRow(QByteArray(box) + " at the limit") << box << table << 0;
            QTest::newRow(QByteArray(box) + " one over") << box << table << 1;
        }
    }
    void namesAreHeldToTheirLimits() {
        QFETCH(QString, box);
        QFETCH(QString, table);
        QFETCH(int, extra);
        storeNames(db(), table, {QStringLiteral("Alpha")});
        QVERIFY(start());
        const TextLimit& limit = table == QLatin1String("Agency") ? kAgencyLimit : kOfficerLimit;
        // 170 characters are available to cut from, which covers a limit of 100 plus the one
        // extra.
        const QString text =
            QStringLiteral("Traffic Division ").repeated(10).left(limit.length + extra);
        auto* edit = child<QLineEdit>(box);
        QCOMPARE(edit->text(), QStringLiteral("Alpha"));
        // Indexes count from zero: 1 is tab 2 with the Text boxes and 3 is tab 4 with the lists. A
        // box on a hidden tab could not take the focus.
        main_->tabs()->setCurrentIndex(box.startsWith(QLatin1String("Text")) ? 1 : 3);
        edit->setFocus();
        QApplication::clipboard()->setText(text);
        // Selecting all first makes the paste replace "Alpha" and not add to it, so the pasted
        // length alone is measured against the limit.
        edit->selectAll();
        edit->paste();
        // The refresh makes the view leave its row, which writes an accepted text to the table
        // before the rows are read.
        click(table == QLatin1String("Agency") ? kAgency.refresh : kOfficer.refresh);
        if (extra == 0) {
            QCOMPARE(edit->text(), text);
            QCOMPARE(program_->messenger.texts(), QStringList());
            QCOMPARE(storedRows(db(), table), QStringList{"1 " + text});
        } else {
            // A paste that is too long is refused as a whole, with one message, and the old name
            // stays. Typing differs: there the characters up to the limit are kept.
            QCOMPARE(edit->text(), QStringLiteral("Alpha"));
            QCOMPARE(program_->messenger.texts(), QStringList{tooLongMessage(limit)});
            QVERIFY(program_->messenger.lastText().startsWith(limit.field + " can hold at most " +
                                                              QString::number(limit.length)));
            QCOMPARE(storedRows(db(), table), QStringList{"1 Alpha"});
        }
    }

    // The field setup panel's texts: one at its limit prints, a longer one
    // is refused when pasted, and when put in otherwise, at the print.
    void fieldSetupTextsAreHeldToTheirLimits_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("over");
        // Ties each input's object name to the limit its text is held to. An input added to the
        // panel needs an entry here to be tested at its limit and one past it.
        const std::pair<const char*, const TextLimit*> inputs[] = {
            {"SetDate", &kSetupDateLimit},         {"SetTime", &kSetupTimeLimit},
            {"SetID", &kSetupTrailerLimit},        {"SetCode", &kSetupBatchLimit},
            {"SetLocation", &kSetupLocationLimit}, {"SetDirection", &kSetupDirectionLimit},
            {"SetZone", &kSetupZoneLimit},         {"SetLimit", &kSetupLimitLimit},
            {"SetMin", &kSetupMinimumLimit},       {"SetMax", &kSetupMaximumLimit},
            {"SetCutoff", &kSetupCutoffLimit},     {"SetAlarm", &kSetupAlarmLimit},
            {"SetName", &kSetupNameLimit}};
        for (const auto& [input, limit] : inputs) {
            QTest::newRow(QByteArray(input) + " at the limit")
                << input << int(limit->length) << false;
            QTest::newRow(QByteArray(input) + " one over") << input << int(limit->length) << true;
        }
    }
    void fieldSetupTextsAreHeldToTheirLimits() {
        QFETCH(QString, input);
        QFETCH(int, limit);
        QFETCH(bool, over);
        QVERIFY(start());
        QLineEdit* edit = child<QLineEdit>(input);
        // The name belongs to a combo box, so the test works on the line edit inside it; paste and
        // limit then behave alike for both kinds of input.
        if (edit == nullptr) {
            edit = child<QComboBox>(input)->lineEdit();
        }
        // Some boxes start with a text, such as "200" in SetMax, which would count towards the
        // limit together with the paste.
        edit->clear();
        edit->setFocus();
        const QString text = QStringLiteral("7").repeated(limit + (over ? 1 : 0));
        QApplication::clipboard()->setText(text);
        edit->paste();
        // Created after the paste, so it counts just the requests made by the print button.
        QSignalSpy preview(main_->adminTab(), &AdminTab::previewRequested);
        if (!over) {
            QCOMPARE(edit->text(), text);
            click(QStringLiteral("Command19"));
            QCOMPARE(program_->messenger.texts(), QStringList());
            QCOMPARE(preview.count(), 1);
            return;
        }
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(program_->messenger.texts().size(), 1);
        const QString refusal = program_->messenger.lastText();
        QVERIFY2(refusal.contains(" can hold at most " + QString::number(limit) + " characters"),
                 qPrintable(refusal));
        // Cleared so that the message from the print can be compared on its own with the one the
        // paste gave.
        program_->messenger.clear();
        // Put in by other means than the operator's typing.
        child<QWidget>(QStringLiteral("Command19"))->setFocus();
        // setText() does not go through the operator's typing or pasting, so the long text gets
        // into the box and the check at the print has to stop it.
        edit->setText(text);
        click(QStringLiteral("Command19"));
        QCOMPARE(program_->messenger.texts(), QStringList{refusal});
        QCOMPARE(preview.count(), 0);
        // A refused print must leave the window usable, unlike an accepted one, which disables it
        // while the preview is asked for.
        QVERIFY(main_->isEnabled());
    }

    // The desk works on the agency's server: the tab names it, and Database
    // Management says the server's own tools keep its backups.
    void theTabNamesTheDatabaseInUse_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }
    void theTabNamesTheDatabaseInUse() {
        QFETCH(QString, engine);
        // Lives until this function returns, which is before cleanup() runs; the program's use of
        // the server has to end while this object still exists.
        testing::TestServer server;
        QString where = db();
        if (engine == QLatin1String("server")) {
            // Where no server can be had, the server row is skipped with its reason and the file
            // row still runs.
            if (!server.available()) {
                QSKIP(qPrintable(server.whyNot()));
            }
            where = server.surveyDatabase();
        }
        // For the file row an empty name is passed, so start() leaves the database choice alone,
        // and "where" is still the path the label must show.
        QVERIFY(start(engine == QLatin1String("server") ? where : QString()));
        const auto* inUse = child<QLabel>(QStringLiteral("Database_In_Use"));
        QVERIFY(inUse != nullptr);
        QCOMPARE(inUse->text(),
                 QStringLiteral("Survey database: ") + QDir::toNativeSeparators(where));
        program_->app->openDatabaseManagement();
        QVERIFY(program_->app->maintenance() != nullptr);
        // The note is looked up inside the dialog, which exists once database management has been
        // opened. For a file database the widget is absent altogether, not just hidden.
        const auto* serverNote = program_->app->maintenance()->dialog()->findChild<QLabel*>(
            QStringLiteral("ServerNote"));
        if (engine == QLatin1String("server")) {
            QVERIFY(serverNote != nullptr);
            QVERIFY2(serverNote->text().contains(QStringLiteral("server's own tools")),
                     qPrintable(serverNote->text()));
        } else {
            QVERIFY(serverNote == nullptr);
        }
        // Ends the application, and with it the window, before the local server object is
        // destroyed. main_ is cleared because the window it pointed to is gone.
        program_->app.reset();
        main_ = nullptr;
    }

    void databaseManagementButtonAsksForTheDialog() {
        QVERIFY(start());
        QSignalSpy asked(main_->adminTab(), &AdminTab::databaseManagementRequested);
        QCOMPARE(testing::captionOf(child<QPushButton>(QStringLiteral("DatabaseManagement"))),
                 QStringLiteral("Database Management"));
        // The button only emits a request and leaves the window enabled, unlike the print buttons
        // of the field setup panel.
        click(QStringLiteral("DatabaseManagement"));
        QCOMPARE(asked.count(), 1);
        QVERIFY(main_->isEnabled());
    }
};

// Supplies main() and runs the private slots as tests. The class with Q_OBJECT is defined in this
// source file, so its generated moc code is included after it.
QTEST_MAIN(AdminTabTest)
#include "test_admin_tab.moc"
