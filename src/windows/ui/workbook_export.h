// "Export to Excel..." in the windows: the save-file question for a workbook
// (the same seam the CSV export's tests answer), and the writing of the
// survey's workbook behind a progress bar, told to the operator when it fails.
#pragma once

#include "ui/csv_export.h"
#include "ui/window_context.h"
#include "workbook/survey_workbook.h"

#include <QString>

class QWidget;

namespace vimbel {

// The real question: the platform's save dialog for Excel workbooks.
QString askWorkbookFileName(QWidget* parent, const QString& caption, const QString& suggested);

// The caption of the buttons and of the save dialog.
inline const QString kExportExcelCaption = QStringLiteral("Export to Excel");

// Writes the workbook into path, whole or not at all, with the hourglass and
// (for a large survey) a progress bar whose Cancel leaves everything as it
// was; a failure is told naming the file. True when it was written.
bool saveSurveyWorkbook(WindowContext& context, QWidget* parent, const WorkbookRequest& request,
                        const QString& path);

// "Export to Excel...": asks where (chooser, or the save dialog when it is
// empty), suggesting the first batch's name in the application folder, and
// saves the workbook there. Nothing when the operator cancels.
void exportSurveyWorkbook(WindowContext& context, QWidget* parent, const SaveFileChooser& chooser,
                          const WorkbookRequest& request);

}  // namespace vimbel
