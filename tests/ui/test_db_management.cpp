// The database management and survey deletion dialogs, driven by their
// buttons with the main window closed behind them; on the agency's server,
// the copies to and from a survey database file.
#include "button_caption.h"
#include "operator_steps.h"
#include "overlap.h"
#include "running_program.h"
#include "store/database.h"
#include "store/maintenance_steps.h"
#include "store/schema.h"
#include "test_server.h"
#include "ui/application.h"
#include "ui/database_maintenance_dialog.h"
#include "ui/main_window.h"
#include "ui/maintenance_backdrop.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

using namespace vimbel;
using vimbel::testing::captionOf;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::Step;

namespace {

// The three texts below are compared whole, so the padding spaces and the CR LF are part of what
// is checked: a change of spacing in the program's wording fails the tests.
const QString kNoBackup = QStringLiteral(
    "        Backup database does not exist\r\nYou must first create a backup of Vimbel.mdb");
const QString kAskRestore = QStringLiteral(
    "Restore database with data from last performed backup? \r\n"
    "             Current database data will be lost!");
const QString kAskReplace = QStringLiteral(
    "Replace current database with new blank database? \r\n"
    "         Current database data will be lost!");

// Writes survey rows straight into the tables, without the import, into a database file or a
// server address alike. With vehicles above zero it leaves one Header row, that many Veh_Data rows
// and one Summary row; with zero it leaves the Header row alone. The tables must exist already.
void addSurvey(const QString& path, const QString& batch, int vehicles) {
    Database db = Database::open(path);
    Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number) VALUES (?1)"));
    header.bind(1, batch).run();
    Statement vehicle(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Speed) "
                                         "VALUES (?1, ?2, 30)"));
    // The loop counter serves as the Offset, so three vehicles get offsets 0, 1 and 2. The one
    // statement is bound and run again for each row.
    for (int i = 0; i < vehicles; ++i) {
        vehicle.bind(1, batch).bind(2, i).run();
    }
    if (vehicles > 0) {
        Statement summary(db, QStringLiteral("INSERT INTO Summary (Batch_Number) VALUES (?1)"));
        summary.bind(1, batch).run();
    }
}

// Opens a connection of its own and closes it on return, so the answer comes from what is stored
// and not from what a dialog shows. The tests compare the list in order.
QStringList batchesIn(const QString& path) {
    const Database db = Database::open(path);
    return storedBatchNumbers(db);
}

// Counts the vehicles and the summary together and leaves the Header row out. A survey from
// addSurvey with 3 vehicles therefore gives 3 + 1 = 4, and one with none gives 0, the same as a
// batch that is not stored; batchesIn tells those two apart.
qint64 rowsOf(const QString& path, const QString& batch) {
    const Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT (SELECT count(*) FROM Veh_Data WHERE Batch_Number = ?1)"
                                   " + (SELECT count(*) FROM Summary WHERE Batch_Number = ?1)"));
    // Both subqueries use the parameter ?1, so one bind fills both. The -1 can't be mistaken for a
    // count when the query yields no row.
    q.bind(1, batch);
    return q.step() ? q.integer(0) : -1;
}

QStringList entriesOf(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->item(i)->text();
    }
    return entries;
}

// Finds the button by object name, not by caption, so captions can be tested separately. QVERIFY2
// returns from this helper only: a missing button is recorded as a failure and nothing is clicked,
// while the calling test runs on to its next line.
void press(QWidget* dialog, const char* button) {
    auto* target = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(target, button);
    QTest::mouseClick(target, Qt::LeftButton);
}

// A file chooser that answers path and keeps the captions it was asked with.
DatabaseFileChooser answering(const QString& path, QStringList& captions) {
    // The path is copied into the lambda but captions is held by reference, so the caller's list
    // must outlive the chooser. An empty path plays the operator who cancels. One list may be
    // shared by two choosers and then shows the order in which they were asked.
    return [path, &captions](QWidget*, const QString& caption, const QString&) {
        captions << caption;
        return path;
    };
}

// One run of the program, its database management dialog opened.
struct Program : testing::RunningProgram {
    // Goes the way the operator does, through the main window. A server address is set before the
    // window is shown; with none, the program stays on the database file in its own folder. The
    // pointer returned is the dialog current at this moment, and pressing cmdDelete makes
    // maintenance()->dialog() answer with another one.
    QDialog* openManagement(const QString& server = {}) {
        if (!server.isEmpty()) {
            app->useDatabase(server);
        }
        app->showMainWindow();
        app->openDatabaseManagement();
        return app->maintenance()->dialog();
    }
};

}  // namespace

// Each test builds its own program, so no stored survey or recorded message passes from one to the
// next. Qt Test calls the private slots by itself and runs a slot once per row of the _data slot
// that bears its name.
class DbManagementTest : public QObject {
    Q_OBJECT

  private slots:
    void managementTakesThePlaceOfTheMainWindow() {
        Program program;
        MainWindow* main = program.app->showMainWindow();
        // Leaves the first tab on purpose: the index 0 checked after the return then shows that
        // the main window starts over on its first tab, and not that the index was never changed.
        main->tabs()->setCurrentIndex(3);
        // Closing the main window may destroy the cursor along with it. The QPointer turns null in
        // that case, so the check below can accept either a deleted cursor or a closed one without
        // touching freed memory.
        QPointer<TableCursor> source = main->dataSources().surveyHeader;
        program.app->openDatabaseManagement();
        QVERIFY(!program.app->mainWindow());
        QVERIFY(!source || !source->isOpen());

        QDialog* dialog = program.app->maintenance()->dialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->objectName(), QStringLiteral("DBManagement"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Database Management"));
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(224, 224, 224));
        MaintenanceBackdrop* backdrop = program.app->maintenance()->backdrop();
        QVERIFY(backdrop->isVisible());
        QCOMPARE(backdrop->palette().color(QPalette::Window), QColor(255, 224, 192));
        QVERIFY(backdrop->windowFlags().testFlag(Qt::FramelessWindowHint));

        // The operator lost the dialog behind the backdrop and clicks it.
        dialog->hide();
        QTest::mouseClick(backdrop, Qt::LeftButton);
        QVERIFY(dialog->isVisible());

        press(dialog, "cmdReturn");
        QVERIFY(program.app->mainWindow());
        QCOMPARE(program.app->mainWindow()->tabs()->currentIndex(), 0);
        // The survey source has to be open again after the return, since it was closed or gone
        // while the dialog was up.
        QVERIFY(program.app->mainWindow()->dataSources().surveyHeader->isOpen());
        QVERIFY(!dialog->isVisible());
        QVERIFY(!backdrop->isVisible());
        QVERIFY(program.messenger.messages().isEmpty());
    }

    void backupAndRestoreAskAndReport() {
        Program program;
        addSurvey(program.folder.databasePath(), QStringLiteral("010224-A"), 3);
        QDialog* dialog = program.openManagement();

        // Restoring before any backup was made gives the one notice and no question: the list of
        // texts holds kNoBackup alone.
        press(dialog, "cmdRestore");
        QCOMPARE(program.messenger.texts(), QStringList{kNoBackup});

        press(dialog, "cmdBackup");
        QCOMPARE(program.messenger.lastText(),
                 QStringLiteral("Backup and compacting are complete."));
        // Stored after the backup, this survey is what tells the two outcomes apart: it survives a
        // cancelled restore, leaving 2 batches, and is gone after a confirmed one, which brings
        // back 010224-A alone.
        addSurvey(program.folder.databasePath(), QStringLiteral("010324-B"), 2);

        program.messenger.clear();
        // The answer is set before the press because the question is asked and answered while the
        // click is being handled; by the time press returns it is too late to choose.
        program.messenger.answerNext(MessageAnswer::Cancel);
        press(dialog, "cmdRestore");
        QCOMPARE(batchesIn(program.folder.databasePath()).size(), 2);
        program.messenger.answerNext(MessageAnswer::Ok);
        press(dialog, "cmdRestore");
        QCOMPARE(batchesIn(program.folder.databasePath()), QStringList{"010224-A"});

        // Two questions and no message after the restore.
        QCOMPARE(program.messenger.messages().size(), 2);
        const Message& question = program.messenger.messages().last();
        QCOMPARE(question.text, kAskRestore);
        QCOMPARE(question.title, QStringLiteral("Replace Database"));
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(question.buttons, MessageButtons::OkCancel);
    }

    // Another desk's program is storing a survey while the operator asks
    // for the backup here: the restore is refused with the reason, nothing
    // of the other program's survey is lost, and the dialog stays.
    void restoreBesideAnotherProgramsImportIsRefused() {
        // The lock has to be held by a process other than the test's own, which the sqlite3 shell
        // provides. Where the shell is not on the search path the test is skipped rather than
        // failed.
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite.isEmpty()) {
            QSKIP("the sqlite3 shell is needed as the other desk's program");
        }
        Program program;
        const QString path = program.folder.databasePath();
        addSurvey(path, QStringLiteral("010224-A"), 3);
        QDialog* dialog = program.openManagement();
        press(dialog, "cmdBackup");

        QProcess other;
        other.start(sqlite, {path});
        QVERIFY(other.waitForStarted());
        const QString held = program.folder.filePath(QStringLiteral("held.txt"));
        // BEGIN IMMEDIATE takes SQLite's write lock at once, and the INSERT stays uncommitted. The
        // shell works through its input in order, so the word printed to held.txt appears only
        // after both have run; switching the output back to stdout closes that file, which puts
        // its text on disk.
        other.write(QStringLiteral("BEGIN IMMEDIATE;\nINSERT INTO Header (Batch_Number) "
                                   "VALUES ('010524-C');\n.output %1\n.print held\n"
                                   ".output stdout\n")
                        .arg(held)
                        .toUtf8());
        // Waits for the marker before pressing Restore. Without it the restore could run before
        // the other process holds its lock, and the outcome would depend on timing.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(held).size() > 0, 10000);

        program.messenger.clear();
        program.messenger.answerNext(MessageAnswer::Ok);
        press(dialog, "cmdRestore");
        // The commit comes after the refused restore. Had the restore replaced the file
        // regardless, the survey 010524-C would not be found in it below.
        other.write("COMMIT;\n.quit\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));

        // One question, answered with OK, and then the refusal: the lock stops the restore after
        // the operator has agreed to it.
        QCOMPARE(program.messenger.messages().size(), 2);
        const Message& refusal = program.messenger.messages().last();
        QCOMPARE(refusal.icon, MessageIcon::Critical);
        QVERIFY2(refusal.text.contains(QStringLiteral("still open elsewhere")),
                 qPrintable(refusal.text));
        QCOMPARE(batchesIn(path), (QStringList{"010224-A", "010524-C"}));
        QVERIFY(dialog->isVisible());
        press(dialog, "cmdReturn");
        QVERIFY(program.app->mainWindow());
    }

    void replaceEmptiesOnlyOnOk_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<int>("surveysLeft");
        QTest::newRow("OK") << MessageAnswer::Ok << 0;
        QTest::newRow("Cancel") << MessageAnswer::Cancel << 1;
    }
    void replaceEmptiesOnlyOnOk() {
        QFETCH(MessageAnswer, answer);
        QFETCH(int, surveysLeft);
        Program program;
        addSurvey(program.folder.databasePath(), QStringLiteral("010224-A"), 3);
        QDialog* dialog = program.openManagement();
        program.messenger.answerNext(answer);
        press(dialog, "cmdReplace");
        // The question is the only message for both answers: an emptied database is not reported,
        // and neither is a cancelled replacement.
        QCOMPARE(program.messenger.messages().size(), 1);
        const Message& question = program.messenger.messages().first();
        QCOMPARE(question.text, kAskReplace);
        QCOMPARE(question.title, QStringLiteral("Replace Database"));
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(batchesIn(program.folder.databasePath()).size(), surveysLeft);
    }

    void repairReportsWhatHappened_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound database") << false;
        QTest::newRow("damaged database") << true;
    }
    void repairReportsWhatHappened() {
        QFETCH(bool, damaged);
        Program program;
        QDialog* dialog = program.openManagement();
        // The damage is done after the dialog is open, so the program starts on a sound database
        // and only the repair meets the broken one. The file is cut to nothing and filled with
        // 4096 equal bytes, which lack the header that a SQLite file begins with.
        if (damaged) {
            QFile file(program.folder.databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, '\x7f'));
        }
        press(dialog, "cmdRepair");
        QCOMPARE(program.messenger.messages().size(), 1);
        const Message& message = program.messenger.messages().first();
        if (damaged) {
            QVERIFY(message.text.contains(QStringLiteral("vimbel.mdb")));
            QCOMPARE(message.icon, MessageIcon::Critical);
        } else {
            QCOMPARE(message.text, QStringLiteral("Repair of the database is complete."));
        }
        QVERIFY(dialog->isVisible());
    }

    void deletionByTypedAndClickedBatchNumbers() {
        Program program;
        const QString path = program.folder.databasePath();
        addSurvey(path, QStringLiteral("010224-A"), 4);
        addSurvey(path, QStringLiteral("010324-B"), 0);  // import stopped after its Header row
        addSurvey(path, QStringLiteral("010424-C"), 2);
        QDialog* management = program.openManagement();
        // Blanked so that the check further down proves that opening the deletion dialog sets the
        // shared path itself, and does not merely find it left over from the start.
        program.app->shared().databasePath.clear();
        press(management, "cmdDelete");
        QDialog* dialog = program.app->maintenance()->dialog();
        QVERIFY(dialog && dialog != management);
        QVERIFY(!management->isVisible());
        QVERIFY(program.app->maintenance()->backdrop()->isVisible());
        QCOMPARE(dialog->objectName(), QStringLiteral("DeleteDB"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete Database"));
        QCOMPARE(program.app->shared().databasePath, path);
        auto* choice = dialog->findChild<QLineEdit*>(QStringLiteral("Choice"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("Batch_List"));
        QVERIFY(choice && list);
        // The trailing space belongs to the caption as shown; the name given to a screen reader,
        // tested further down, has none.
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cmdDeleteSelected"))->text(),
                 QStringLiteral("Delete Selected "));
        // The survey with only a Header row is listed too, so a stopped import can be removed from
        // here.
        QCOMPARE(entriesOf(list), (QStringList{"010224-A", "010324-B", "010424-C"}));

        QTest::keyClicks(choice, QStringLiteral("010424-C"));
        program.messenger.answerNext(MessageAnswer::Yes);
        press(dialog, "cmdDeleteSelected");
        QCOMPARE(entriesOf(list), (QStringList{"010224-A", "010324-B"}));
        QVERIFY(choice->text().isEmpty());
        // Its 2 vehicles and its summary, 3 rows before, have gone along with the list entry.
        QCOMPARE(rowsOf(path, QStringLiteral("010424-C")), 0);

        // After the first deletion the list holds 010224-A and 010324-B, so index 1 is the survey
        // with no vehicles. The click goes to the viewport because that is the widget which
        // receives the mouse in an item view, and visualItemRect gives its positions in viewport
        // coordinates.
        QListWidgetItem* headerOnly = list->item(1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(headerOnly).center());
        QCOMPARE(choice->text(), QStringLiteral("010324-B"));
        program.messenger.answerNext(MessageAnswer::Yes);
        press(dialog, "cmdDeleteSelected");
        QCOMPARE(entriesOf(list), QStringList{"010224-A"});
        // Two deletions leave two messages, the two questions: a completed deletion is not
        // reported.
        QCOMPARE(program.messenger.messages().size(), 2);
        program.messenger.clear();

        // Nothing is stored under it: nothing to ask about.
        QTest::keyClicks(choice, QStringLiteral("010224-a"));
        press(dialog, "cmdDeleteSelected");
        QCOMPARE(entriesOf(list), QStringList{"010224-A"});
        QCOMPARE(rowsOf(path, QStringLiteral("010224-A")), 5);
        QVERIFY(program.messenger.messages().isEmpty());

        press(dialog, "cmdReturn");
        QVERIFY(program.app->mainWindow());
        QCOMPARE(program.app->mainWindow()->tabs()->currentIndex(), 0);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!program.app->maintenance()->backdrop()->isVisible());
        QCOMPARE(batchesIn(path), QStringList{"010224-A"});
    }

    // A survey stored through the import goes only when the operator says
    // Yes to a question that names it; No, or Enter, leaves it as it was.
    void deletionAsksFirstNamingTheSurvey_data() {
        QTest::addColumn<QString>("answer");  // nothing: Enter, the default answer
        QTest::addColumn<bool>("deleted");
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Enter") << "" << false;
        QTest::newRow("Yes") << "Yes" << true;
    }
    void deletionAsksFirstNamingTheSurvey() {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        Program program;
        const QString path = program.folder.databasePath();
        program.app->showMainWindow();
        const QString batch = program.survey("survey_small.svy");
        QVERIFY(!batch.isEmpty());
        // A second survey that no answer may touch. It is stored after the imported one, which
        // therefore stands first in the list and is the item clicked below.
        addSurvey(path, QStringLiteral("010224-A"), 1);
        const qint64 rows = rowsOf(path, batch);
        program.messenger.clear();
        program.app->openDatabaseManagement();
        press(program.app->maintenance()->dialog(), "cmdDelete");
        QDialog* dialog = program.app->maintenance()->dialog();
        auto* choice = dialog->findChild<QLineEdit*>(QStringLiteral("Choice"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("Batch_List"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(choice->text(), batch);
        // For the Enter row no answer is set, so the messenger falls back on the question's
        // default. That default is checked below to be No, which is why Enter must leave the
        // survey stored.
        if (!answer.isEmpty()) {
            program.messenger.answerNext(answer == QLatin1String("Yes") ? MessageAnswer::Yes
                                                                        : MessageAnswer::No);
        }
        press(dialog, "cmdDeleteSelected");

        QCOMPARE(program.messenger.messages().size(), 1);
        const Message& asked = program.messenger.messages().first();
        QCOMPARE(asked.text, QStringLiteral("Delete survey %1 (Elm Street, started 06/21/2003 "
                                            "at 14:05) with its 11 vehicles?\r\nA deleted survey "
                                            "can be brought back only from the last backup.")
                                 .arg(batch));
        QCOMPARE(asked.title, QStringLiteral("Delete Survey"));
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
        QCOMPARE(asked.defaultAnswer, std::optional(MessageAnswer::No));
        if (deleted) {
            QCOMPARE(batchesIn(path), QStringList{"010224-A"});
            QCOMPARE(entriesOf(list), QStringList{"010224-A"});
            QCOMPARE(rowsOf(path, batch), 0);
            QVERIFY(choice->text().isEmpty());
        } else {
            QCOMPARE(batchesIn(path), (QStringList{batch, "010224-A"}));
            QCOMPARE(entriesOf(list), (QStringList{batch, "010224-A"}));
            QCOMPARE(rowsOf(path, batch), rows);
            // Declining keeps the batch number in the field, whereas a deletion clears it.
            QCOMPARE(choice->text(), batch);
        }
    }

    // The dialog's inputs and buttons are named for a screen reader and
    // Tab goes through them from the top.
    void deletionDialogIsNamedAndTabbedInOrder() {
        Program program;
        press(program.openManagement(), "cmdDelete");
        QDialog* dialog = program.app->maintenance()->dialog();
        dialog->activateWindow();
        // Keyboard focus belongs to the active window. Without this wait
        // QApplication::focusWidget() could be null, and the lines below dereference it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The order of these entries matters as well as their words: the names, collected in this
        // order, are also the Tab order expected below.
        const std::pair<const char*, const char*> spoken[] = {
            {"Choice", "Batch number to delete"},
            {"Batch_List", "Stored batch numbers"},
            {"cmdDeleteSelected", "Delete Selected"},
            {"cmdReturn", "Return To Vimbel Program"}};
        QStringList expected;
        for (const auto& [name, words] : spoken) {
            auto* widget = dialog->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(widget != nullptr, name);
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                     QString::fromLatin1(words));
            expected << QString::fromLatin1(name);
        }
        dialog->findChild<QWidget*>(QStringLiteral("Choice"))->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Choice has the focus to begin with and is the first name collected, so three Tab presses
        // complete the four. Counting names instead of waiting for a certain widget ends the loop
        // even when Tab goes the wrong way.
        while (order.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, expected);
    }

    // On a server the file tools give way to the copies; the controls stand
    // clear of each other either way, and deletion works on the server's
    // surveys.
    void theToolsFitTheDatabaseInUse_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("absent");
        const QStringList fileTools = {"cmdRepair", "cmdBackup", "cmdRestore", "cmdReplace"};
        const QStringList copies = {"cmdCopyToFile", "cmdCopyFromFile"};
        // The two lists change places between the rows, so a tool that belongs to one engine must
        // be missing from the dialog of the other, not just hidden or disabled.
        QTest::newRow("file") << QStringLiteral("file") << fileTools << copies;
        QTest::newRow("server") << QStringLiteral("server") << copies << fileTools;
    }
    void theToolsFitTheDatabaseInUse() {
        QFETCH(QString, engine);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, absent);
        // Declared before the program and therefore destroyed after it, so the server object
        // outlives the program that uses it. For the file row the address stays empty, which
        // openManagement takes as the program's own database file.
        testing::TestServer server;
        QString where;
        if (engine == QLatin1String("server")) {
            if (!server.available()) {
                QSKIP(qPrintable(server.whyNot()));
            }
            where = server.surveyDatabase();
            addSurvey(where, QStringLiteral("010224-A"), 2);
        }
        Program program;
        QDialog* dialog = program.openManagement(where);
        QVERIFY(dialog && dialog->isVisible());
        for (const QString& name : buttons) {
            auto* button = dialog->findChild<QPushButton*>(name);
            QVERIFY2(button && button->isVisible(), qPrintable(name));
        }
        for (const QString& name : absent) {
            QVERIFY2(!dialog->findChild<QPushButton*>(name), qPrintable(name));
        }
        // Setting VIMBEL_GRAB to a folder saves a picture of the dialog for each engine, as
        // dbm_file.png and dbm_server.png. It has no part in the checks.
        if (!qEnvironmentVariableIsEmpty("VIMBEL_GRAB")) {
            dialog->grab().save(
                QStringLiteral("%1/dbm_%2.png").arg(qEnvironmentVariable("VIMBEL_GRAB"), engine));
        }
        const QStringList found = testing::overlappingSiblings(dialog);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        if (where.isEmpty()) {
            return;
        }
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("ServerNote"));
        QVERIFY(note);
        QVERIFY2(note->text().contains(QStringLiteral("kept by the server's own tools")),
                 qPrintable(note->text()));
        // The address (shortened to the box's width when it is longer) has
        // a line of its own, and is whole in the tooltip.
        QCOMPARE(note->toolTip(), where);
        // The address is the second line of the note. value(1) gives an empty string when there is
        // no such line, so the next check fails properly instead of reading past the end of the
        // list.
        const QString addressLine = note->text().split(u'\n').value(1);
        QVERIFY(addressLine.startsWith(QStringLiteral("postgresql://")));
        QVERIFY(note->fontMetrics().horizontalAdvance(addressLine) <= note->width());
        QCOMPARE(captionOf(dialog->findChild<QPushButton*>(QStringLiteral("cmdCopyToFile"))),
                 QStringLiteral("Copy to file"));
        QCOMPARE(captionOf(dialog->findChild<QPushButton*>(QStringLiteral("cmdCopyFromFile"))),
                 QStringLiteral("Copy from file"));

        press(dialog, "cmdDelete");
        QDialog* deletion = program.app->maintenance()->dialog();
        auto* list = deletion->findChild<QListWidget*>(QStringLiteral("Batch_List"));
        QVERIFY(list);
        QCOMPARE(entriesOf(list), QStringList{"010224-A"});
        QTest::keyClicks(deletion->findChild<QLineEdit*>(QStringLiteral("Choice")),
                         QStringLiteral("010224-A"));
        program.messenger.answerNext(MessageAnswer::Yes);
        press(deletion, "cmdDeleteSelected");
        QCOMPARE(batchesIn(where), QStringList());
        QCOMPARE(program.messenger.messages().size(), 1);
    }

    // In the running program on a server: its surveys into a file chosen to
    // save (an old file there is replaced whole), then a desk's vimbel.mdb
    // into the server, the survey the server holds already named and left
    // as it is there.
    void copiesToAndFromAFileInTheRunningProgram() {
        testing::TestServer server;
        if (!server.available()) {
            QSKIP(qPrintable(server.whyNot()));
        }
        const QString where = server.surveyDatabase();
        addSurvey(where, QStringLiteral("010224-A"), 3);
        addSurvey(where, QStringLiteral("010324-B"), 2);
        testing::RunningProgram program;
        const QString copy = program.folder.filePath(QStringLiteral("server copy.mdb"));
        // The file to save into already exists and holds a survey unknown to the server. Its
        // absence from the copy afterwards shows that the file was replaced and not added to.
        createEmptyDatabase(copy);
        addSurvey(copy, QStringLiteral("123199-Z"), 1);
        const QString desk = program.folder.databasePath();
        // The same batch number as on the server but with 5 vehicles instead of 3. The count tells
        // what happened to it: 3 + 1 = 4 rows on the server means it was left alone, 6 would mean
        // it was overwritten.
        addSurvey(desk, QStringLiteral("010224-A"), 5);
        addSurvey(desk, QStringLiteral("010524-C"), 4);

        program.app->useDatabase(where);
        QStringList captions;
        const QList<Step> steps = {
            [&] { return clickIn(program.mainWindow(), "DatabaseManagement"); },
            [&] {
                auto* dialog =
                    qobject_cast<DatabaseMaintenanceDialog*>(program.app->maintenance()->dialog());
                // The cast fails, and the step returns false, when the current dialog is missing
                // or of another kind, so the choosers are never set through a null pointer.
                if (dialog == nullptr) {
                    return false;
                }
                // The first chooser answers for the file to save into, the second for the file to
                // read from. Both write to captions, so its order follows the clicks.
                dialog->setFileChoosers(answering(copy, captions), answering(desk, captions));
                return clickIn(dialog, "cmdCopyToFile");
            },
            [&] { return clickIn(program.app->maintenance()->dialog(), "cmdCopyFromFile"); },
            [&] { return clickIn(program.app->maintenance()->dialog(), "cmdReturn"); },
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        // Has to exist before run(), which keeps control until the program ends; the steps do
        // their clicking meanwhile. They capture local variables by reference, so those must live
        // until run() returns.
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);

        QCOMPARE(captions, (QStringList{"Copy the Server's Surveys to a File",
                                        "Copy Surveys from a File to the Server"}));
        QCOMPARE(batchesIn(copy), (QStringList{"010224-A", "010324-B"}));
        QCOMPARE(rowsOf(copy, QStringLiteral("010224-A")), 4);
        // No file with the .part suffix may remain beside the finished copy.
        QVERIFY(!QFile::exists(copy + QStringLiteral(".part")));
        QCOMPARE(batchesIn(where), (QStringList{"010224-A", "010324-B", "010524-C"}));
        QCOMPARE(rowsOf(where, QStringLiteral("010224-A")), 4);
        QCOMPARE(rowsOf(where, QStringLiteral("010524-C")), 5);
        // The totals count only what was copied: 3 + 2 = 5 vehicles into the file, then the 4 of
        // 010524-C into the server. The 5 vehicles of the desk's own 010224-A are not counted, and
        // that survey is named as already there.
        QCOMPARE(program.messenger.texts(),
                 (QStringList{QStringLiteral("2 survey(s) copied into %1, 5 vehicle(s).")
                                  .arg(QDir::toNativeSeparators(copy)),
                              QStringLiteral("1 survey(s) copied into %1, 4 vehicle(s).\r\n"
                                             "Already there, left as they were: 010224-A")
                                  .arg(where)}));
        QCOMPARE(program.messenger.messages().first().title, QStringLiteral("Copy to file"));
        QCOMPARE(program.messenger.messages().last().title, QStringLiteral("Copy from file"));
    }

    // A chosen file that is no survey database, and a choice cancelled: the
    // server keeps what it had and the operator is told why.
    void aCopyFromAFileThatFailsSaysWhy() {
        testing::TestServer server;
        if (!server.available()) {
            QSKIP(qPrintable(server.whyNot()));
        }
        const QString where = server.surveyDatabase();
        addSurvey(where, QStringLiteral("010224-A"), 3);
        Program program;
        const QString notes = program.folder.filePath(QStringLiteral("notes.mdb"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        // Closed here so that the bytes are on disk before the program opens the file under its
        // own handle.
        file.close();
        auto* dialog = qobject_cast<DatabaseMaintenanceDialog*>(program.openManagement(where));
        QVERIFY(dialog);
        QStringList captions;
        // Empty paths stand for two cancelled choices. No message may follow, while the two
        // captions prove that the choosers were really asked.
        dialog->setFileChoosers(answering(QString(), captions), answering(QString(), captions));
        press(dialog, "cmdCopyFromFile");
        press(dialog, "cmdCopyToFile");
        QVERIFY(program.messenger.messages().isEmpty());
        QCOMPARE(captions.size(), 2);

        dialog->setFileChoosers(
            answering(program.folder.filePath(QStringLiteral("a/b.mdb")), captions),
            answering(notes, captions));
        // The copy from the file is pressed first, so the first of the two messages is the one
        // that must name notes.mdb.
        press(dialog, "cmdCopyFromFile");
        press(dialog, "cmdCopyToFile");
        QCOMPARE(program.messenger.messages().size(), 2);
        for (const Message& m : program.messenger.messages()) {
            QCOMPARE(m.icon, MessageIcon::Critical);
        }
        QVERIFY2(program.messenger.texts().first().contains(QStringLiteral("notes.mdb")),
                 qPrintable(program.messenger.texts().first()));
        QCOMPARE(batchesIn(where), QStringList{"010224-A"});
        QVERIFY(dialog->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(DbManagementTest)
#include "test_db_management.moc"
