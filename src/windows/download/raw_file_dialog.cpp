/*
 * Runs one dialog for loading, saving and deleting raw files, with the mode deciding what its main
 * button does. openFor() prepares the fields and disables the main window, and finish() undoes
 * that when the dialog closes. File work is left to helper functions whose results come back as a
 * status or an outcome, and a failed load or save leaves the dialog open for another try. A loaded
 * text goes into the shared values before the signal tells listeners about it.
 */
#include "download/raw_file_dialog.h"

#include "download/raw_files.h"
#include "window_base/busy_pointer.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vimbel {

namespace {

const QString kLoadCaption = QStringLiteral("Load File");
const QString kSaveCaption = QStringLiteral("Save File");

// Returns the widget in its own type, so creating, naming and placing it fit in one assignment.
template <typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    placeTwips(widget, left, top, width, height);
    return widget;
}

}  // namespace

// The window hints ask for a title bar but no close button, which leaves Cancel and Escape as the
// ways out without an action.
RawFileDialog::RawFileDialog(SharedValues& shared, Messenger& messenger, const QString& appFolder,
                             QWidget* mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      shared_(shared),
      messenger_(messenger),
      appFolder_(appFolder),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("LoadDataFile"));
    setPanelColours(this, QColor(191, 183, 160));
    build();
    setFixedSize(twipsSize(6000, 4260));
}

void RawFileDialog::build() {
    prompt_ = place(new QLabel(this), "Prompt", 240, 120, 5520, 285);
    place(new QLabel(QStringLiteral("Path:"), this), "Label1", 240, 480, 600, 285);
    path_ = place(new QLabel(this), "Label3", 840, 480, 4920, 285);
    fileName_ = place(new QLineEdit(this), "FileName", 240, 840, 3600, 315);
    files_ = place(new QListWidget(this), "File1", 240, 1260, 3600, 2400);
    file_ = place(new QPushButton(kLoadCaption, this), "File", 4080, 840, 1680, 420);
    delete_ = place(new QPushButton(QStringLiteral("Delete File"), this), "DeleteFile", 4080, 1380,
                    1680, 420);
    auto* cancel =
        place(new QPushButton(QStringLiteral("Cancel"), this), "Cancel", 4080, 1920, 1680, 420);
    place(new QLabel(QStringLiteral("File Type: *.svy"), this), "Label6", 240, 3780, 3600, 285);
    fileName_->setAccessibleName(QStringLiteral("File Name"));
    files_->setAccessibleName(QStringLiteral("Raw Data Files"));
    delete_->setEnabled(false);
    file_->setDefault(true);

    connect(files_, &QListWidget::itemClicked, this, &RawFileDialog::entryClicked);
    connect(file_, &QPushButton::clicked, this, &RawFileDialog::performAction);
    connect(delete_, &QPushButton::clicked, this, &RawFileDialog::deleteFile);
    connect(cancel, &QPushButton::clicked, this, &RawFileDialog::finish);
}

// The same dialog is reused, so whatever depends on the mode is set again here. Delete starts
// disabled because no entry has been picked, and in save mode the list is disabled too, so it
// stays that way.
void RawFileDialog::openFor(Mode mode) {
    mode_ = mode;
    const bool loading = mode == Mode::Load;
    files_->setEnabled(loading);
    file_->setText(loading ? kLoadCaption : kSaveCaption);
    delete_->setEnabled(false);
    fileName_->clear();
    refreshList();
    prompt_->setText(loading ? QStringLiteral("Click on desired file to load")
                             : QStringLiteral("Type <filename> to save file"));
    show();
    if (mainWindow_) {
        mainWindow_->setEnabled(false);
    }
    setWindowTitle(loading ? QStringLiteral("Load Radar Data File")
                           : QStringLiteral("Save Radar Data File"));
    fileName_->setFocus();
}

// The base class would only close the dialog and leave the main window disabled.
void RawFileDialog::reject() {
    finish();
}

void RawFileDialog::refreshList() {
    files_->clear();
    files_->addItems(listRawFiles(appFolder_));
}

// Picking an entry only fills in the name; loading or deleting waits for its button.
void RawFileDialog::entryClicked(QListWidgetItem* item) {
    if (mode_ == Mode::Save) {
        return;
    }
    path_->setText(QDir::toNativeSeparators(appFolder_) + QDir::separator());
    fileName_->setText(item->text());
    delete_->setEnabled(true);
    file_->setEnabled(true);
}

void RawFileDialog::performAction() {
    if (mode_ == Mode::Load) {
        load();
    } else {
        save();
    }
}

void RawFileDialog::load() {
    const QString name = fileName_->text();
    if (name.isEmpty()) {
        messenger_.inform(QStringLiteral("You must first select a file to load."),
                          QStringLiteral("Error"));
        return;
    }
    BusyPointer busy;
    // Nothing is dropped until the file is in hand: a mistyped name must not
    // cost the operator a download not yet saved.
    RawFileLoad loaded = loadRawFile(appFolder_, name);
    // Restored by hand because the messages below wait for the operator while busy is still in
    // scope.
    busy.restore();
    if (loaded.status == RawFileLoad::Status::Missing) {
        messenger_.inform(
            QStringLiteral("Radar text file does not exist, you must create one first"));
        return;
    }
    if (loaded.status == RawFileLoad::Status::Failed) {
        messenger_.inform(loaded.problem, QStringLiteral("Error"));
        return;
    }
    // The text is moved into the shared values first and the header comes from that step, so a
    // directly connected slot already finds the new download there.
    emit downloadLoaded(takeLoadedDownload(shared_, std::move(loaded.text)));
    finish();
}

// The checks run from cheap to final: blank, acceptable, already present, then the write. Any
// answer but Yes keeps the existing file and leaves the dialog open with the name in place.
void RawFileDialog::save() {
    const QString name = rawFileSaveName(fileName_->text());
    if (rawFileNameIsBlank(name)) {
        messenger_.inform(QStringLiteral("You must first type a name for the file to save."),
                          QStringLiteral("Error"));
        return;
    }
    // Shows the name as it will be used, so later messages and a second try refer to the same one.
    fileName_->setText(name);
    if (const Outcome named = checkRawFileName(appFolder_, name); !named.ok) {
        messenger_.inform(named.why, QStringLiteral("Error"));
        return;
    }
    if (rawFileExists(appFolder_, name)) {
        const MessageAnswer answer = messenger_.ask(
            QStringLiteral("This file already exists!\r\nDo you want to replace it?"),
            QStringLiteral("File Error"), MessageIcon::Warning, MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) {
            return;
        }
    }
    BusyPointer busy;
    // Writes receivedText, not the downloadText that the import tab displays.
    const Outcome saved = saveRawFile(appFolder_, name, shared_.receivedText);
    busy.restore();
    if (!saved.ok) {
        // The dialog stays, so another name or folder problem can be tried.
        messenger_.inform(saved.why, QStringLiteral("Error"));
        return;
    }
    finish();
    emit downloadSaved(name);
}

// The name is checked again because the field can be edited after an entry was clicked. Any answer
// but Ok leaves the file alone.
void RawFileDialog::deleteFile() {
    const QString name = fileName_->text();
    if (const Outcome named = checkRawFileName(appFolder_, name); !named.ok) {
        messenger_.inform(named.why, QStringLiteral("Error"));
        return;
    }
    const MessageAnswer answer = messenger_.ask(
        QStringLiteral("Are you sure you want to delete -\r\n") + name,
        QStringLiteral("delete file"), MessageIcon::Question, MessageButtons::OkCancel);
    if (answer != MessageAnswer::Ok) {
        return;
    }
    const Outcome deleted = deleteRawFile(appFolder_, name);
    // The list is read again before the result is looked at, so it matches the folder whether or
    // not the deletion worked.
    refreshList();
    fileName_->clear();
    // The entry it was enabled for is gone.
    delete_->setEnabled(false);
    if (mainWindow_) {
        mainWindow_->setEnabled(true);
    }
    if (!deleted.ok) {
        messenger_.inform(deleted.why, QStringLiteral("Error"));
    }
}

// The shared way out for Cancel, Escape, a load and a save. mainWindow_ is a QPointer and turns
// null if that window is destroyed first, hence the test.
void RawFileDialog::finish() {
    hide();
    if (mainWindow_) {
        mainWindow_->setEnabled(true);
    }
}

}  // namespace vimbel
