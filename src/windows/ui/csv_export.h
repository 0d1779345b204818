// Saving a survey's tables as CSV from the windows: the save-file question
// (a seam tests answer in advance), a grid's rows as a table, and the write
// that names the file when it fails.
#pragma once

#include "stats/csv.h"
#include "ui/window_context.h"

#include <QString>
#include <functional>

class QAbstractItemModel;
class QWidget;

namespace vimbel {

// Asks where to save; an empty text when the operator cancels.
using SaveFileChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested)>;

// The real question: the platform's save dialog for CSV files.
QString askCsvFileName(QWidget* parent, const QString& caption, const QString& suggested);

// What a grid shows: its column captions and every row's texts.
CsvTable tableOfModel(const QAbstractItemModel& model);

// Writes the table; on failure tells the operator, naming the file, and
// returns false.
bool saveCsvTable(WindowContext& context, const QString& path, const CsvTable& table);
// The same for a table streamed from the database; a StoreError while its
// rows are read is thrown on, with the file left as it was.
bool saveCsvTable(WindowContext& context, const QString& path, const RowSource& table);

}  // namespace vimbel
