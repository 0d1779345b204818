// The database management dialog "DBManagement" (repair, backup with
// compaction, restore, replacement by the empty copy, the way to survey
// deletion) and the session that swaps the main window for the backdrop and
// the maintenance dialogs and back.
#pragma once

#include "window_context.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace vimbel {

class Blankform;
class StoreError;
class VimbelApplication;

class DBManagement : public QDialog {
    Q_OBJECT
  public:
    explicit DBManagement(WindowContext& context, QWidget* parent = nullptr);

  signals:
    // "Return To Vimbel Program"
    void returnRequested();
    // "Delete Individual Survey or Complete Database"
    void deletionRequested();

  protected:
    // No control box: Escape does not close the dialog either.
    void reject() override {}

  private:
    void repairDatabase();
    void backupDatabase();
    void restoreBackup();
    void replaceDatabase();
    void reportFailure(const StoreError& error);

    WindowContext& context_;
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

    Blankform* backdrop() const { return backdrop_.get(); }
    // The management or the deletion dialog, whichever is open.
    QDialog* dialog() const { return dialog_; }

  private:
    void openDeletion();
    void returnToProgram();
    void showDialog(QDialog* dialog);
    void closeDialog();

    VimbelApplication& app_;
    std::unique_ptr<Blankform> backdrop_;
    QPointer<QDialog> dialog_;
};

}  // namespace vimbel
