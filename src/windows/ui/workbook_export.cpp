/*
 * Asks for a file name and writes the chosen surveys to it as a workbook, with a progress box up
 * meanwhile. Failure can come as a returned Outcome, a StoreError or a Cancelled; each is turned
 * into one text, shown in one place. Success is silent.
 */
#include "ui/workbook_export.h"

#include "window_base/progress_box.h"

#include <QDir>
#include <QFileDialog>

namespace vimbel {

QString askWorkbookFileName(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QStringLiteral("Excel workbooks (*.xlsx)"));
}

bool saveSurveyWorkbook(WindowContext& context, QWidget* parent, const WorkbookRequest& request,
                        const QString& path) {
    ProgressBox box(parent, QStringLiteral("Writing the Excel workbook..."));
    QString problem;
    try {
        const Database db = Database::open(context.shared.databasePath);
        // The request is const, so the progress hook is attached to a copy.
        WorkbookRequest watched = request;
        watched.progress = box.progress();
        const Outcome written = writeSurveyWorkbook(db, watched, path);
        if (written.ok) {
            return true;
        }
        // Both values go in with a single arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        problem = QStringLiteral("The workbook could not be saved as %1:\n%2.\nA file of that "
                                 "name that was there before is left as it was.")
                      .arg(QDir::toNativeSeparators(path), written.why);
    } catch (const StoreError& e) {
        problem = QStringLiteral("The survey could not be read.\n%1").arg(e.message());
    } catch (const Cancelled&) {
        problem = QStringLiteral("Export to Excel cancelled: nothing was written.");
    }
    // Closed before the message, so that the two do not stand on screen together.
    box.close();
    context.messenger.inform(problem);
    return false;
}

void exportSurveyWorkbook(WindowContext& context, QWidget* parent, const SaveFileChooser& chooser,
                          const WorkbookRequest& request) {
    // The first batch number names the file, even when the request holds several.
    const QString suggested = request.batches.isEmpty() ? QString() : request.batches.front();
    // An empty chooser means the desktop's save dialog.
    const QString path = (chooser ? chooser : askWorkbookFileName)(
        parent, kExportExcelCaption,
        QDir(context.appFolder).filePath(suggested + QStringLiteral(".xlsx")));
    // An empty path means the dialog was cancelled. The result of saving can be ignored, as the
    // operator has already been told of a failure.
    if (!path.isEmpty()) {
        saveSurveyWorkbook(context, parent, request, path);
    }
}

}  // namespace vimbel
