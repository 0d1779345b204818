/*
 * Runs database maintenance in place of the main window. DBManagement turns its buttons into calls
 * to the maintenance functions on the application folder and reports a StoreError through the
 * messenger; leaving and deletion it only signals. MaintenanceSession answers those signals: it
 * keeps one backdrop with at most one current dialog on it, swaps management for deletion on
 * request, and brings the main window back at the end. The maintenance windows are shown before
 * the main window is unloaded, and the main window is shown again before they go.
 */
#include "db_management.h"

#include "application.h"
#include "blank_form.h"
#include "busy_pointer.h"
#include "db_maintenance.h"
#include "delete_db.h"
#include "twips.h"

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
const QString kReplaceTitle = QStringLiteral("Replace Database");

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption,
                       const QRect& twips) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    placeTwips(button, twips.x(), twips.y(), twips.width(), twips.height());
    return button;
}

void addLine(QWidget* parent, int top) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTwips(line, 120, top, 4440, 30);
}

// A child widget does not paint its Window colour by default, so the background fill has to be
// switched on.
void fill(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

// CustomizeWindowHint drops the default title-bar buttons, leaving a bare title.
DBManagement::DBManagement(WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context) {
    setObjectName(QStringLiteral("DBManagement"));
    setWindowTitle(QStringLiteral("Database Management"));
    fill(this, QColor(224, 224, 224));
    setFixedSize(twipsSize(10200, 5160));

    auto* deleteBox = new QFrame(this);
    deleteBox->setObjectName(QStringLiteral("DeleteBox"));
    deleteBox->setStyleSheet(
        QStringLiteral("QFrame#DeleteBox { border: 2px solid rgb(255, 0, 0); }"));
    placeTwips(deleteBox, 240, 240, 4800, 3720);
    auto* toDeletion = addButton(deleteBox, QStringLiteral("cmdDelete"),
                                 QStringLiteral("Delete Individual Survey or Complete Database"),
                                 QRect(180, 1560, 4440, 600));

    auto* toolBox = new QFrame(this);
    toolBox->setObjectName(QStringLiteral("ToolBox"));
    toolBox->setFrameShape(QFrame::Panel);
    toolBox->setFrameShadow(QFrame::Sunken);
    fill(toolBox, QColor(192, 192, 192));
    placeTwips(toolBox, 5280, 240, 4680, 3720);
    auto* caution = new QLabel(QStringLiteral("CAUTION: Repair Database Before Backup"), toolBox);
    caution->setObjectName(QStringLiteral("Caution"));
    caution->setAlignment(Qt::AlignCenter);
    caution->setWordWrap(true);
    placeTwips(caution, 120, 120, 4440, 480);
    auto* repair = addButton(toolBox, QStringLiteral("cmdRepair"),
                             QStringLiteral("Repair Database"), QRect(600, 720, 3480, 480));
    auto* backup = addButton(toolBox, QStringLiteral("cmdBackup"),
                             QStringLiteral("Backup Database"), QRect(600, 1320, 3480, 480));
    addLine(toolBox, 1980);
    auto* restore =
        addButton(toolBox, QStringLiteral("cmdRestore"), QStringLiteral("Restore Backup Database"),
                  QRect(600, 2160, 3480, 480));
    addLine(toolBox, 2820);
    auto* replace = addButton(toolBox, QStringLiteral("cmdReplace"),
                              QStringLiteral("Replace Database"), QRect(600, 3000, 3480, 480));

    auto* back =
        addButton(this, QStringLiteral("cmdReturn"), QStringLiteral("Return To Vimbel Program"),
                  QRect(3600, 4260, 3000, 540));

    connect(repair, &QPushButton::clicked, this, &DBManagement::repairDatabase);
    connect(backup, &QPushButton::clicked, this, &DBManagement::backupDatabase);
    connect(restore, &QPushButton::clicked, this, &DBManagement::restoreBackup);
    connect(replace, &QPushButton::clicked, this, &DBManagement::replaceDatabase);
    // These two pass the click on as a signal; the session decides which window comes next.
    connect(toDeletion, &QPushButton::clicked, this, &DBManagement::deletionRequested);
    connect(back, &QPushButton::clicked, this, &DBManagement::returnRequested);
    centreOnScreen(this);
}

void DBManagement::reportFailure(const StoreError& error) {
    context_.messenger.show(
        {error.message(), QString(), MessageIcon::Critical, MessageButtons::Ok});
}

void DBManagement::repairDatabase() {
    BusyPointer busy;
    RepairOutcome outcome;
    try {
        outcome = repair(context_.appFolder);
    } catch (const StoreError& e) {
        // The pointer goes back before the message appears, not at the end of the scope.
        busy.restore();
        reportFailure(e);
        return;
    }
    busy.restore();
    // No change gives the fixed text; otherwise the report is shown, as a warning when anything
    // was lost.
    if (!outcome.changed()) {
        context_.messenger.inform(kRepaired);
        return;
    }
    context_.messenger.show(
        {repairReport(outcome), QString(),
         outcome.lost.isEmpty() ? MessageIcon::Information : MessageIcon::Warning,
         MessageButtons::Ok});
}

void DBManagement::backupDatabase() {
    BusyPointer busy;
    try {
        // The qualifier is needed because the member of the same name hides the free function.
        vimbel::backupDatabase(context_.appFolder);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
        return;
    }
    busy.restore();
    context_.messenger.inform(kBackedUp);
}

void DBManagement::restoreBackup() {
    // Checked before asking, so nobody confirms a restore that has no source.
    if (!backupExists(context_.appFolder)) {
        context_.messenger.inform(kNoBackup);
        return;
    }
    if (context_.messenger.ask(kAskRestore, kReplaceTitle, MessageIcon::Question,
                               MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    // Created after the question, so the busy pointer covers just the restore itself.
    BusyPointer busy;
    try {
        vimbel::restoreBackup(context_.appFolder);
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
    }
}

// As with a restore, success brings no message; only a failure is reported.
void DBManagement::replaceDatabase() {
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

// ------------------------------------------------------- MaintenanceSession

MaintenanceSession::MaintenanceSession(VimbelApplication& app) : app_(app) {}

// Defined here because the header only declares Blankform, and destroying the unique_ptr needs the
// complete type.
MaintenanceSession::~MaintenanceSession() = default;

void MaintenanceSession::openManagement() {
    if (!backdrop_) {
        backdrop_ = std::make_unique<Blankform>();
        // The lambda reads dialog_ at the moment of the click, so it raises whichever dialog is
        // open then and does nothing when there is none.
        connect(backdrop_.get(), &Blankform::clicked, this, [this] {
            if (dialog_) {
                showDialog(dialog_);
            }
        });
    }
    backdrop_->showOverScreen();
    // A call while a dialog is open, the deletion one included, brings that dialog forward instead
    // of making another.
    if (!dialog_) {
        // With the backdrop as parent the dialog stays in front of it and is deleted with it;
        // dialog_, being a QPointer, then turns null.
        auto* management = new DBManagement(app_.context(), backdrop_.get());
        connect(management, &DBManagement::returnRequested, this,
                &MaintenanceSession::returnToProgram);
        connect(management, &DBManagement::deletionRequested, this,
                &MaintenanceSession::openDeletion);
        dialog_ = management;
    }
    showDialog(dialog_);
    app_.unloadMainWindow();
}

void MaintenanceSession::openDeletion() {
    // This runs inside the management dialog's own signal, so that dialog is merely hidden here
    // and its deletion scheduled.
    closeDialog();
    auto* deletion = new DeleteDB(app_.context(), backdrop_.get());
    connect(deletion, &DeleteDB::returnRequested, this, &MaintenanceSession::returnToProgram);
    // Set before load(), so dialog() already answers with the new dialog while load() runs.
    dialog_ = deletion;
    deletion->load();
    showDialog(deletion);
}

void MaintenanceSession::returnToProgram() {
    app_.showMainWindow();
    closeDialog();
    // Hidden, not destroyed, so that openManagement() can show it again. It exists at this point,
    // since both dialogs that signal the return are created with it as parent.
    backdrop_->hide();
}

void MaintenanceSession::showDialog(QDialog* dialog) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MaintenanceSession::closeDialog() {
    // The dialog is inside its own button's click: it goes once that is over.
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
        // deleteLater() leaves the QPointer set until the event loop deletes the dialog, so it is
        // cleared by hand; otherwise openManagement() could show a dialog about to vanish.
        dialog_ = nullptr;
    }
}

}  // namespace vimbel
