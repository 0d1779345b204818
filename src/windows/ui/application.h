// The application object: owns the shared values and the windows, builds the
// main window, unloads it for the database dialogs and builds it anew.
#pragma once

#include "base/shared_values.h"
#include "serial/serial_link.h"
#include "ui/window_context.h"
#include "window_base/file_chooser.h"
#include "window_base/messenger.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace vimbel {

class DownloadDrop;
class MainWindow;
class MaintenanceSession;
class PrintPreviewWindow;

class VimbelApplication : public QObject {
    Q_OBJECT
  public:
    // appFolder holds vimbel.mdb; messenger shows every message box; ports
    // are the devices behind the import tab's port 1 and port 2.
    VimbelApplication(const QString& appFolder, Messenger& messenger,
                      PortMap ports = PortMap::platformDefault(), QObject* parent = nullptr);
    ~VimbelApplication() override;

    // The program's run: shows the main window and turns the event loop until
    // the program ends; gives the exit status.
    int run();

    // Builds the main window, runs its start-up and shows it maximised.
    MainWindow* showMainWindow();
    // Destroys the main window, so that no data source holds the database.
    void unloadMainWindow();
    MainWindow* mainWindow() const { return main_.get(); }

    // Shows the print preview, which builds the chosen report as it becomes
    // active; made on first use and kept for the whole run, so its page
    // builder keeps its settings from one report to the next.
    void showPreview(bool disableMain);
    PrintPreviewWindow* preview() const { return preview_.get(); }

    // "Database Management": the backdrop and the management dialog take the
    // main window's place until "Return To Vimbel Program".
    void openDatabaseManagement();
    MaintenanceSession* maintenance() const { return maintenance_.get(); }

    // Works on the database at the address (the agency's server) instead of
    // vimbel.mdb in the application's folder; set before the main window.
    void useDatabase(const QString& address) { context_.databaseAddress = address; }
    // The file dialog "Open Download..." asks; the desktop's own unless told.
    void useFileChooser(FileChooser& files) { context_.files = &files; }

    // A saved download given on the command line: run opens it on the import
    // tab once the main window stands.
    void openOnStart(const QString& path) { startFile_ = path; }
    // Opens a saved download from anywhere on the import tab, brought to the
    // front (a drop on the main window, the command line); false, the
    // operator told why, when it was not opened.
    bool openDownload(const QString& path);

    SharedValues& shared() { return shared_; }
    WindowContext& context() { return context_; }
    const QString& appFolder() const { return context_.appFolder; }

    // Ends the program at once: every window closes, nothing more is saved.
    // The only way out: no window closing or hiding ends the program.
    void endProgram();

  signals:
    void programEnded();

  private:
    void filesDropped(const QStringList& files);

    SharedValues shared_;
    PortMap ports_;
    DesktopFileChooser desktopFiles_;
    WindowContext context_;
    QString startFile_;
    DownloadDrop* drop_ = nullptr;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<MaintenanceSession> maintenance_;
    // Last, so it goes first: it reads the main window's survey view.
    std::unique_ptr<PrintPreviewWindow> preview_;
};

}  // namespace vimbel
