#include "ui/application.h"

#include "preview/print_preview_window.h"
#include "ui/database_maintenance_dialog.h"
#include "ui/download_drop.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <utility>

namespace vimbel {

VimbelApplication::VimbelApplication(const QString& appFolder, Messenger& messenger, PortMap ports,
                                     QObject* parent)
    : QObject(parent), ports_(std::move(ports)), context_{shared_, messenger, appFolder} {
    // The windows are laid out in twips for a small sans-serif face of 8
    // points; Liberation Sans keeps the captions inside their controls on
    // every platform.
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    // While the maintenance dialogs stand in for the unloaded main window,
    // none of the windows left counts as a main window of its own (the
    // backdrop is a tool window, the dialogs are its children): the program
    // must not take the main window's unloading for its last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    context_.files = &desktopFiles_;
    // A download dropped anywhere on the main window, on its text boxes too.
    drop_ = new DownloadDrop([this] { return static_cast<QWidget*>(main_.get()); },
                             [this](const QStringList& files) { filesDropped(files); }, this);
    qApp->installEventFilter(drop_);
}

VimbelApplication::~VimbelApplication() = default;

int VimbelApplication::run() {
    showMainWindow();
    // A download the last run could not finish is offered once the window
    // stands.
    QTimer::singleShot(0, this, [this] {
        if (main_) {
            main_->importTab()->offerRecoveredDownload();
        }
        // The download named on the command line after it, so that it is
        // the one on show.
        if (!startFile_.isEmpty()) {
            openDownload(std::exchange(startFile_, QString()));
        }
    });
    return QApplication::exec();
}

MainWindow* VimbelApplication::showMainWindow() {
    main_ = std::make_unique<MainWindow>(context_, ports_);
    connect(main_.get(), &MainWindow::closeRequested, this, &VimbelApplication::endProgram);
    connect(main_.get(), &MainWindow::databaseManagementRequested, this,
            &VimbelApplication::openDatabaseManagement);
    connect(main_.get(), &MainWindow::previewRequested, this, &VimbelApplication::showPreview);
    if (preview_) {
        preview_->setMainWindow(main_.get());
        preview_->setCurrentSurvey(&main_->currentSurvey());
    }
    main_->startUp();
    main_->setAcceptDrops(true);
    main_->showMaximized();
    return main_.get();
}

bool VimbelApplication::openDownload(const QString& path) {
    if (!main_) {
        return false;
    }
    main_->tabs()->setCurrentWidget(main_->importTab());
    main_->raise();
    main_->activateWindow();
    return main_->importTab()->openDownloadFile(path);
}

void VimbelApplication::filesDropped(const QStringList& files) {
    if (files.size() != 1) {
        context_.messenger.show({QStringLiteral("%1 files were dropped. Drop one survey download "
                                                "at a time.")
                                     .arg(files.size()),
                                 QStringLiteral("Open Download"), MessageIcon::Warning,
                                 MessageButtons::Ok});
        return;
    }
    openDownload(files.first());
}

void VimbelApplication::unloadMainWindow() {
    if (preview_) {
        // Until the window is back the reports print empty values.
        preview_->setCurrentSurvey(nullptr);
        preview_->setMainWindow(nullptr);
    }
    if (main_) {
        main_->allowClose();
        main_->close();
        // Every data source lets go of the database now; the window itself may
        // be inside its own button's click and is deleted afterwards.
        const auto sources = main_->findChildren<TableCursor*>();
        for (TableCursor* source : sources) {
            source->close();
        }
        main_.release()->deleteLater();
    }
}

void VimbelApplication::showPreview(bool disableMain) {
    if (main_ && disableMain) {
        main_->setEnabled(false);
    }
    if (!preview_) {
        preview_ =
            std::make_unique<PrintPreviewWindow>(shared_, context_.messenger, context_.appFolder);
    }
    preview_->setMainWindow(main_.get());
    preview_->setCurrentSurvey(main_ ? &main_->currentSurvey() : nullptr);
    // Showing it, or bringing it back to the front, activates it: the report
    // is built afresh from what the main window shows now. One that is
    // active already builds it at once.
    const bool active = preview_->isVisible() && preview_->isActiveWindow();
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
    if (active) {
        preview_->activate();
    }
}

void VimbelApplication::openDatabaseManagement() {
    if (!maintenance_) {
        maintenance_ = std::make_unique<MaintenanceSession>(*this);
    }
    maintenance_->openManagement();
}

void VimbelApplication::endProgram() {
    // Pending edits of the data sources are dropped with the window.
    // The window may be inside its own button's click: delete it afterwards.
    if (main_) {
        main_->hide();
        main_.release()->deleteLater();
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        window->hide();
    }
    emit programEnded();
    QCoreApplication::exit(0);
}

}  // namespace vimbel
