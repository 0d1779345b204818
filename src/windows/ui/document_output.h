// What the windows of sites do with the pages and workbooks they make: a
// laid-out document printed through the print dialog or saved as a PDF, a
// workbook saved, each failure told naming the file; and the save questions
// for them (seams the tests answer).
#pragma once

#include "base/outcome.h"
#include "pages/document.h"
#include "ui/csv_export.h"
#include "ui/window_context.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace vimbel {

// The real questions: the platform's save dialog for PDF files and for
// Excel workbooks.
QString askPdfFile(QWidget* parent, const QString& caption, const QString& suggested);
QString askXlsxFile(QWidget* parent, const QString& caption, const QString& suggested);

// The print dialog on the printer, then the document printed on it.
void printThroughDialog(QWidget* parent, QPrinter& printer, const Document& document);

// Asks where (suggesting `name` in the application folder), then writes:
// true when the file was written; nothing when the operator cancels.
bool savePdfAs(WindowContext& context, QWidget* parent, const SaveFileChooser& chooser,
               const Document& document, const QString& name);
bool saveWorkbookAs(WindowContext& context, QWidget* parent, const SaveFileChooser& chooser,
                    const QString& name, const std::function<Outcome(const QString&)>& write);

// A name for a file made of the operator's text: whatever a folder or the
// desktop would read as more than a name becomes "_".
QString fileNameOf(const QString& text);

}  // namespace vimbel
