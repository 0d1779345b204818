/*
 * Builds the maintenance dialog and runs the session that puts it in the main window's place. The
 * constructor fits either the file tools or the server tools, depending on the context's database
 * address. Each tool works under a busy pointer and turns a StoreError into a message once the
 * pointer is restored. For moving on, the dialog only emits returnRequested or deletionRequested;
 * MaintenanceSession answers by swapping dialogs on one backdrop or bringing the main window back.
 */
#include "ui/database_maintenance_dialog.h"

#include "stats/survey_repair.h"
#include "store/database_address.h"
#include "store/maintenance_steps.h"
#include "store/survey_copy.h"
#include "ui/application.h"
#include "ui/maintenance_backdrop.h"
#include "ui/survey_deletion_dialog.h"
#include "window_base/busy_pointer.h"
#include "window_base/keyboard.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace vimbel {

namespace {

const QString kRepaired = QStringLiteral("Repair of the database is complete.");
const QString kBackedUp = QStringLiteral("Backup and compacting are complete.");
const QString kNoBackup = QStringLiteral(
    "        Backup database does not exist\r\nYou must first create a backup of Vimbel.mdb");
const QString kAskRestore = QStringLiteral(
    "Restore database with data from last performed backup? \r\n"
    "             Current database data will be lost!");
const QString kAskReplace = QStringLiteral(
    "Replace current database with new blank database? \r\n"
    "         Current database data will be lost!");
// Titles the restore question as well as the replace question.
const QString kReplaceTitle = QStringLiteral("Replace Database");

// The rectangle is in twips, measured inside the parent, which also owns the button and deletes
// it.
QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption,
                       const QRect& twips) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    placeTwips(button, twips.x(), twips.y(), twips.width(), twips.height());
    return button;
}

// The text wraps at the rectangle's width but the label does not grow with it, so a longer text
// needs a taller rectangle.
QLabel* addNote(QWidget* parent, const QString& name, const QString& text, const QRect& twips) {
    auto* note = new QLabel(text, parent);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeTwips(note, twips.x(), twips.y(), twips.width(), twips.height());
    return note;
}

QString askSaveDatabase(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QStringLiteral("Survey databases (*.mdb)"));
}

QString askOpenDatabase(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getOpenFileName(parent, caption, suggested,
                                        QStringLiteral("Survey databases (*.mdb);;All files (*)"));
}

// "2 survey(s) copied into /home/desk/server.mdb, 80000 vehicle(s)." and, on
// a line of its own, the batch numbers left as they were.
QString copyReport(const SurveyCopyResult& result, const QString& into) {
    QString text = QStringLiteral("%1 survey(s) copied into %2, %3 vehicle(s).")
                       .arg(result.copied.size())
                       .arg(into)
                       .arg(result.vehicles);
    if (!result.skipped.isEmpty()) {
        // With batches 12 and 15 skipped this adds "Already there, left as they were: 12, 15";
        // with none skipped the report stays one line.
        text += QStringLiteral("\r\nAlready there, left as they were: ") +
                result.skipped.join(QStringLiteral(", "));
    }
    return text;
}

// Made for the tool box, 4680 twips wide: 120 to the left, 4440 of line and 120 to the right. The
// line belongs to the parent.
void addLine(QWidget* parent, int top) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTwips(line, 120, top, 4440, 30);
}

void fill(QWidget* widget, const QColor& colour) {
    setPanelColours(widget, colour);
}

}  // namespace

// The window flags leave a title bar without a close button, so the ways out are cmdReturn,
// cmdDelete and the keys bound at the end of the constructor.
DatabaseMaintenanceDialog::DatabaseMaintenanceDialog(WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context),
      chooseSaveFile_(askSaveDatabase),
      chooseOpenFile_(askOpenDatabase) {
    setObjectName(QStringLiteral("DBManagement"));
    setWindowTitle(QStringLiteral("Database Management"));
    fill(this, QColor(224, 224, 224));
    // The two boxes fill this width: 240 margin, 4800 for deleteBox, 240 gap, 4680 for toolBox and
    // 240 margin make 10200. Widening one box means moving the other or changing this size.
    setFixedSize(twipsSize(10200, 5160));

    auto* deleteBox = new QFrame(this);
    deleteBox->setObjectName(QStringLiteral("DeleteBox"));
    // The selector names the object, so the red border stays on the frame; a bare border rule
    // would be passed on to the button inside it. It stops matching if the object name changes.
    deleteBox->setStyleSheet(
        QStringLiteral("QFrame#DeleteBox { border: 2px solid rgb(255, 0, 0); }"));
    placeTwips(deleteBox, 240, 240, 4800, 3720);
    auto* toDeletion = addButton(deleteBox, QStringLiteral("cmdDelete"),
                                 QStringLiteral("&Delete Individual Survey or Complete Database"),
                                 QRect(180, 1560, 4440, 600));

    auto* toolBox = new QFrame(this);
    toolBox->setObjectName(QStringLiteral("ToolBox"));
    toolBox->setFrameShape(QFrame::Panel);
    toolBox->setFrameShadow(QFrame::Sunken);
    fill(toolBox, QColor(192, 192, 192));
    placeTwips(toolBox, 5280, 240, 4680, 3720);
    // Decided once, while the dialog is built: a dialog that is already open keeps its tools even
    // if the address changes.
    if (isServerAddress(context_.databaseAddress)) {
        addServerTools(toolBox);
    } else {
        addFileTools(toolBox);
    }

    auto* back =
        addButton(this, QStringLiteral("cmdReturn"), QStringLiteral("&Return To Vimbel Program"),
                  QRect(3600, 4260, 3000, 540));

    // Both clicks are passed straight on as signals; hiding and deleting the dialog is left to
    // whoever listens.
    connect(toDeletion, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::deletionRequested);
    connect(back, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::returnRequested);
    // The overridden reject() does not close the dialog but emits returnRequested while it is
    // visible, so the keys take the same path as cmdReturn.
    closeOnKeys(this, [this] { reject(); });
    centreOnScreen(this);
}

// The buttons stay enabled whether or not a backup exists, since restoreBackup() looks for one at
// the click. Their Alt letters p, b, s and l must differ from each other and from d and r outside
// the box: with a shared letter, Alt would only move the focus instead of clicking.
void DatabaseMaintenanceDialog::addFileTools(QWidget* toolBox) {
    auto* caution = new QLabel(QStringLiteral("CAUTION: Repair Database Before Backup"), toolBox);
    caution->setObjectName(QStringLiteral("Caution"));
    caution->setAlignment(Qt::AlignCenter);
    caution->setWordWrap(true);
    placeTwips(caution, 120, 120, 4440, 480);
    auto* repair = addButton(toolBox, QStringLiteral("cmdRepair"),
                             QStringLiteral("Re&pair Database"), QRect(600, 720, 3480, 480));
    auto* backup = addButton(toolBox, QStringLiteral("cmdBackup"),
                             QStringLiteral("&Backup Database"), QRect(600, 1320, 3480, 480));
    addLine(toolBox, 1980);
    auto* restore =
        addButton(toolBox, QStringLiteral("cmdRestore"), QStringLiteral("Re&store Backup Database"),
                  QRect(600, 2160, 3480, 480));
    addLine(toolBox, 2820);
    auto* replace = addButton(toolBox, QStringLiteral("cmdReplace"),
                              QStringLiteral("Rep&lace Database"), QRect(600, 3000, 3480, 480));
    connect(repair, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::repairDatabase);
    connect(backup, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::backupDatabase);
    connect(restore, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::restoreBackup);
    connect(replace, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::replaceDatabase);
}

// Backups, compaction, repair and restore work on a file; a server's own
// tools keep its backups. What a desk can do is copy surveys between the
// server and a survey database file.
void DatabaseMaintenanceDialog::addServerTools(QWidget* toolBox) {
    // The address on a line of its own, shortened in the middle when it is
    // longer than the box is wide (the whole of it in the tooltip).
    const QString address = shownAddress(context_.databaseAddress);
    // Created without text because the shortening below needs the label's own font and its placed
    // width; the text is set afterwards.
    auto* note =
        addNote(toolBox, QStringLiteral("ServerNote"), QString(), QRect(120, 120, 4440, 900));
    // Eight pixels are kept spare so that the address stays on its one line: a label 300 pixels
    // wide gives it 292.
    const QString shown =
        note->fontMetrics().elidedText(address, Qt::ElideMiddle, note->width() - 8);
    note->setText(QStringLiteral("The surveys are kept on the database server\n%1\nIts backups "
                                 "are kept by the server's own tools, not by this program.")
                      .arg(shown));
    note->setToolTip(address);
    auto* toFile = addButton(toolBox, QStringLiteral("cmdCopyToFile"),
                             QStringLiteral("&Copy to file"), QRect(600, 1080, 3480, 480));
    addNote(toolBox, QStringLiteral("CopyToFileNote"),
            QStringLiteral("Every survey on the server into a new survey database file."),
            QRect(120, 1620, 4440, 420));
    addLine(toolBox, 2160);
    auto* fromFile = addButton(toolBox, QStringLiteral("cmdCopyFromFile"),
                               QStringLiteral("Copy &from file"), QRect(600, 2340, 3480, 480));
    addNote(toolBox, QStringLiteral("CopyFromFileNote"),
            QStringLiteral("A desk's survey database (vimbel.mdb) into the server; surveys the "
                           "server holds already are left as they are there."),
            QRect(120, 2880, 4440, 660));
    connect(toFile, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::copyToFile);
    connect(fromFile, &QPushButton::clicked, this, &DatabaseMaintenanceDialog::copyFromFile);
}

// Callers restore the busy pointer first, so the operator answers the message with the normal one.
// The error's own text is shown unchanged.
void DatabaseMaintenanceDialog::reportFailure(const StoreError& error) {
    context_.messenger.show(
        {error.message(), QString(), MessageIcon::Critical, MessageButtons::Ok});
}

void DatabaseMaintenanceDialog::repairDatabase() {
    BusyPointer busy;
    // Declared before the try block because the messages after it need the result; a failure
    // returns before it is read.
    RepairOutcome outcome;
    try {
        outcome = repairSurveys(context_.appFolder);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
        return;
    }
    busy.restore();
    // Three endings: nothing changed gives the fixed text, changes without losses give the report
    // as information, and anything in outcome.lost turns the same report into a warning.
    if (!outcome.changed()) {
        context_.messenger.inform(kRepaired);
        return;
    }
    context_.messenger.show(
        {repairReport(outcome), QString(),
         outcome.lost.isEmpty() ? MessageIcon::Information : MessageIcon::Warning,
         MessageButtons::Ok});
}

void DatabaseMaintenanceDialog::backupDatabase() {
    BusyPointer busy;
    try {
        // The qualifier is needed: inside the class the plain name finds this member function,
        // which takes no argument, and the call would not compile.
        vimbel::backupDatabase(context_.appFolder);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
        return;
    }
    busy.restore();
    context_.messenger.inform(kBackedUp);
}

void DatabaseMaintenanceDialog::restoreBackup() {
    // Checked before the question, so the operator is not asked to give up the current data for a
    // backup that isn't there.
    if (!backupExists(context_.appFolder)) {
        context_.messenger.inform(kNoBackup);
        return;
    }
    // Any answer but Ok leaves the database untouched.
    if (context_.messenger.ask(kAskRestore, kReplaceTitle, MessageIcon::Question,
                               MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    // Starts only after the question is answered. On success no message follows, and busy ends
    // with the function.
    BusyPointer busy;
    try {
        // Qualified for the same reason as in backupDatabase().
        vimbel::restoreBackup(context_.appFolder);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
    }
}

// Asks first and then works, as restoreBackup() does, but without looking for a backup: the
// operator's Ok is the only condition. Success is silent here too.
void DatabaseMaintenanceDialog::replaceDatabase() {
    if (context_.messenger.ask(kAskReplace, kReplaceTitle, MessageIcon::Question,
                               MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    BusyPointer busy;
    try {
        replaceWithEmpty(context_.appFolder);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
    }
}

void DatabaseMaintenanceDialog::copyToFile() {
    // The suggested name differs from vimbel.mdb, the desk's own database, so accepting it as it
    // stands does not point the copy at that file.
    const QString path =
        chooseSaveFile_(this, QStringLiteral("Copy the Server's Surveys to a File"),
                        QDir(context_.appFolder).filePath(QStringLiteral("server-surveys.mdb")));
    if (path.isEmpty()) {
        return;
    }
    BusyPointer busy;
    SurveyCopyResult copied;
    try {
        // Source first, then destination; copySurveys() in copyFromFile() takes them in the same
        // order, with the server second.
        copied = copySurveysToNewFile(context_.databaseAddress, path);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
        return;
    }
    busy.restore();
    context_.messenger.inform(copyReport(copied, QDir::toNativeSeparators(path)),
                              QStringLiteral("Copy to file"));
}

void DatabaseMaintenanceDialog::copyFromFile() {
    const QString path =
        chooseOpenFile_(this, QStringLiteral("Copy Surveys from a File to the Server"),
                        QDir(context_.appFolder).filePath(QStringLiteral("vimbel.mdb")));
    // A cancelled dialog ends here, before the pointer changes or either database is touched.
    if (path.isEmpty()) {
        return;
    }
    BusyPointer busy;
    SurveyCopyResult copied;
    try {
        copied = copySurveys(path, context_.databaseAddress);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
        return;
    }
    busy.restore();
    // The report names the server by its shownAddress() text, the same form the note in the tool
    // box uses, not by the raw address.
    context_.messenger.inform(copyReport(copied, shownAddress(context_.databaseAddress)),
                              QStringLiteral("Copy from file"));
}

// ------------------------------------------------------- MaintenanceSession

MaintenanceSession::MaintenanceSession(VimbelApplication& app) : app_(app) {}

// Defined here, where MaintenanceBackdrop is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
MaintenanceSession::~MaintenanceSession() = default;

void MaintenanceSession::openManagement() {
    // Made at the first call and kept: returnToProgram() only hides it, so later calls reuse it
    // and the click is connected once.
    if (!backdrop_) {
        backdrop_ = std::make_unique<MaintenanceBackdrop>();
        connect(backdrop_.get(), &MaintenanceBackdrop::clicked, this, [this] {
            // dialog_ is read at the time of the click, so one connection serves the management
            // and the deletion dialog alike. Between dialogs it is null and the click does
            // nothing.
            if (dialog_) {
                showDialog(dialog_);
            }
        });
    }
    backdrop_->showOverScreen();
    // A dialog that is still open, even the deletion one, is brought forward instead of being
    // replaced.
    if (!dialog_) {
        // The backdrop is the parent, so it owns the dialog and keeps it above itself.
        auto* management = new DatabaseMaintenanceDialog(app_.context(), backdrop_.get());
        connect(management, &DatabaseMaintenanceDialog::returnRequested, this,
                &MaintenanceSession::returnToProgram);
        connect(management, &DatabaseMaintenanceDialog::deletionRequested, this,
                &MaintenanceSession::openDeletion);
        dialog_ = management;
    }
    showDialog(dialog_);
    // Comes last, so that the backdrop and the dialog are already up when the main window goes.
    app_.unloadMainWindow();
}

// Reached only through the management dialog's signal, so the backdrop exists by now.
// closeDialog() must come first: it works on dialog_, which is about to name the new dialog.
void MaintenanceSession::openDeletion() {
    closeDialog();
    auto* deletion = new SurveyDeletionDialog(app_.context(), backdrop_.get());
    connect(deletion, &SurveyDeletionDialog::returnRequested, this,
            &MaintenanceSession::returnToProgram);
    dialog_ = deletion;
    // Runs before the dialog is shown, but after dialog_ and the way back are set.
    deletion->load();
    showDialog(deletion);
}

// The reverse of openManagement(): the main window is up before the dialog and the backdrop go.
// backdrop_ is used unchecked because both signals leading here come from dialogs that stand on
// it.
void MaintenanceSession::returnToProgram() {
    app_.showMainWindow();
    closeDialog();
    backdrop_->hide();
}

// show() does nothing for a dialog that is already visible, so raise() and activateWindow() are
// what bring it forward after a click on the backdrop.
void MaintenanceSession::showDialog(QDialog* dialog) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MaintenanceSession::closeDialog() {
    // The dialog is inside its own button's click: it goes once that is over.
    if (dialog_) {
        // Hidden at once because deleteLater() waits for the event loop. A hidden dialog's
        // reject() emits nothing, so it can't ask to return a second time.
        dialog_->hide();
        dialog_->deleteLater();
        // The QPointer would clear itself only at the actual deletion; until then openManagement()
        // would take the outgoing dialog for an open one.
        dialog_ = nullptr;
    }
}

}  // namespace vimbel
