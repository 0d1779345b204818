// The database management dialog "DBManagement" (repair, backup with
// compaction, restore, replacement by the empty copy, the way to survey
// deletion; on the agency's server, copies of its surveys to and from a
// survey database file instead) and the session that swaps the main window
// for the backdrop and the maintenance dialogs and back.
#pragma once

#include "ui/window_context.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

namespace vimbel {

class MaintenanceBackdrop;
class StoreError;
class VimbelApplication;

// Asks for a survey database file; an empty text when the operator cancels.
using DatabaseFileChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested)>;

class DatabaseMaintenanceDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DatabaseMaintenanceDialog(WindowContext& context, QWidget* parent = nullptr);

    // Where "Copy to file" saves and where "Copy from file" reads (the
    // platform's file dialogs unless a test answers instead).
    void setFileChoosers(DatabaseFileChooser save, DatabaseFileChooser open) {
        chooseSaveFile_ = std::move(save);
        chooseOpenFile_ = std::move(open);
    }

  signals:
    // "Return To Vimbel Program"
    void returnRequested();
    // "Delete Individual Survey or Complete Database"
    void deletionRequested();

  protected:
    // No control box: Escape and Ctrl+W go back as "Return To Vimbel
    // Program" does, never leaving the backdrop without a dialog.
    void reject() override {
        if (isVisible()) {
            emit returnRequested();
        }
    }

  private:
    void repairDatabase();
    void backupDatabase();
    void restoreBackup();
    void replaceDatabase();
    void copyToFile();
    void copyFromFile();
    void reportFailure(const StoreError& error);
    void addFileTools(QWidget* toolBox);
    void addServerTools(QWidget* toolBox);

    WindowContext& context_;
    DatabaseFileChooser chooseSaveFile_;
    DatabaseFileChooser chooseOpenFile_;
};

// While maintenance runs there is no main window: the backdrop covers the
// screen and one dialog at a time stands on it.
class MaintenanceSession : public QObject {
    Q_OBJECT
  public:
    explicit MaintenanceSession(VimbelApplication& app);
    ~MaintenanceSession() override;

    // Shows the backdrop and the management dialog, then closes the main
    // window so that nothing holds the database open.
    void openManagement();

    MaintenanceBackdrop* backdrop() const { return backdrop_.get(); }
    // The management or the deletion dialog, whichever is open.
    QDialog* dialog() const { return dialog_; }

  private:
    void openDeletion();
    void returnToProgram();
    void showDialog(QDialog* dialog);
    void closeDialog();

    VimbelApplication& app_;
    std::unique_ptr<MaintenanceBackdrop> backdrop_;
    QPointer<QDialog> dialog_;
};

}  // namespace vimbel
