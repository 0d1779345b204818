/*
 * Carries a finished document or workbook to the printer or to a file the operator chooses. Both
 * save functions take the same path: ask through the chooser, stop on an empty answer, write under
 * a busy pointer, then report a failed Outcome. What a workbook holds is left to the caller's
 * write function.
 */
#include "ui/document_output.h"

#include "pages/page_renderer.h"
#include "preview/page_printer.h"
#include "window_base/busy_pointer.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace vimbel {

QString askPdfFile(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QStringLiteral("PDF files (*.pdf)"));
}

QString askXlsxFile(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QStringLiteral("Excel workbooks (*.xlsx)"));
}

void printThroughDialog(QWidget* parent, QPrinter& printer, const Document& document) {
    // Set before the question, so the title stays on the caller's printer even after a cancel, as
    // do settings accepted in the dialog.
    printer.setDocName(document.title);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted) {
        printDocument(document, printer);
    }
}

bool savePdfAs(WindowContext& context, QWidget* parent, const SaveFileChooser& chooser,
               const Document& document, const QString& name) {
    const QString path =
        chooser(parent, QStringLiteral("Save as PDF"),
                QDir(context.appFolder).filePath(name + QStringLiteral(".pdf")));
    if (path.isEmpty()) {
        return false;
    }
    Outcome written;
    {
        // The inner block ends busy before a failure message can open.
        BusyPointer busy;
        written = writePdf(document, path);
    }
    if (!written.ok) {
        context.messenger.inform(QStringLiteral("The pages could not be saved as %1:\n%2.")
                                     .arg(QDir::toNativeSeparators(path), written.why));
    }
    // False covers a cancel as well as a failed write, but only the failure has been told, so a
    // caller need not add a message.
    return written.ok;
}

bool saveWorkbookAs(WindowContext& context, QWidget* parent, const SaveFileChooser& chooser,
                    const QString& name, const std::function<Outcome(const QString&)>& write) {
    const QString path =
        chooser(parent, QStringLiteral("Export to Excel"),
                QDir(context.appFolder).filePath(name + QStringLiteral(".xlsx")));
    if (path.isEmpty()) {
        return false;
    }
    Outcome written;
    {
        BusyPointer busy;
        // The caller's function gets the path exactly as chosen and reports through its Outcome.
        written = write(path);
    }
    if (!written.ok) {
        context.messenger.inform(
            QStringLiteral("The workbook could not be saved as %1:\n%2.\nA file of that name "
                           "that was there before is left as it was.")
                .arg(QDir::toNativeSeparators(path), written.why));
    }
    return written.ok;
}

QString fileNameOf(const QString& text) {
    QString safe;
    for (const QChar c : text.trimmed()) {
        // A dot is replaced too: "Route 9.5/A" becomes "Route 9_5_A".
        safe += c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' ? c : QChar(u'_');
    }
    // Only blank text gives "site"; "//" gives "__". Longer names are cut to 80 characters, before
    // any extension is added.
    return safe.isEmpty() ? QStringLiteral("site") : safe.left(80);
}

}  // namespace vimbel
