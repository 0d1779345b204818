// The raw-file dialog "LoadDataFile": loads a saved download, saves the
// current one as a ".svy" file in the application's folder, and deletes saved
// files. It knows nothing of the import tab; a load is handed over by
// downloadLoaded.
#pragma once

#include "base/shared_values.h"
#include "survey/download_format.h"
#include "window_base/messenger.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vimbel {

class RawFileDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Load, Save };

    // mainWindow is disabled while the dialog is open. Do not make the dialog
    // its child: disabling a window disables its child windows too.
    RawFileDialog(SharedValues& shared, Messenger& messenger, const QString& appFolder,
                  QWidget* mainWindow, QWidget* parent = nullptr);

    // Shows the dialog in a mode, with its caption, title and prompt, a fresh
    // file list and an empty name; the main window is disabled meanwhile.
    void openFor(Mode mode);
    Mode mode() const { return mode_; }

    // Escape does what "Cancel" does.
    void reject() override;

  signals:
    // A saved download was read into the download text and its end marked:
    // the main window closes the serial port, hides the port and block
    // panels and shows the text and the finish panel filled from header.
    void downloadLoaded(const vimbel::SignHeader& header);
    // The download was saved under this name.
    void downloadSaved(const QString& name);

  private:
    void build();
    void refreshList();
    void entryClicked(QListWidgetItem* item);
    void performAction();
    void load();
    void save();
    void deleteFile();
    void finish();

    SharedValues& shared_;
    Messenger& messenger_;
    QString appFolder_;
    QPointer<QWidget> mainWindow_;
    Mode mode_ = Mode::Load;

    QLabel* path_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QListWidget* files_ = nullptr;
    QPushButton* file_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace vimbel
