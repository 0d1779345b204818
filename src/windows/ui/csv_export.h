// Saving a survey's tables as CSV from the windows: the save-file question
// (a seam tests answer in advance), a grid's rows as a table, and the write
// that names the file when it fails.
#pragma once

#include "stats/csv.h"
#include "stats/tidy_tables.h"
#include "ui/window_context.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QWidget;

namespace vimbel {

// Asks where to save; an empty text when the operator cancels.
using SaveFileChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested)>;

// The real question: the platform's save dialog for CSV files.
QString askCsvFileName(QWidget* parent, const QString& caption, const QString& suggested);

// What the save question gave: the file (empty when the operator cancels)
// and the name filter chosen among those offered, which decides the form.
struct ChosenFile {
    QString path;
    QString filter;
};
using SaveFormChooser = std::function<ChosenFile(QWidget* parent, const QString& caption,
                                                 const QString& suggested,
                                                 const QStringList& filters)>;

// The real question: the platform's save dialog offering the filters, the
// first of them chosen when it opens.
ChosenFile askCsvFileAndForm(QWidget* parent, const QString& caption, const QString& suggested,
                             const QStringList& filters);
// The plain question asked instead, the first filter taken: a test's answer.
SaveFormChooser firstFormOf(SaveFileChooser chooser);

// The forms "Export Survey (CSV)..." offers: the vehicles as the windows
// have always written them, and one row a vehicle for other programs.
QString surveyCsvFilter();  // "CSV files (*.csv)"
QString tidyCsvFilter();    // "Tidy CSV, one row a vehicle (*.csv)"

// What a grid shows: its column captions and every row's texts.
CsvTable tableOfModel(const QAbstractItemModel& model);

// Writes the table; on failure tells the operator, naming the file, and
// returns false.
bool saveCsvTable(WindowContext& context, const QString& path, const CsvTable& table);
// The same for a table streamed from the database; a StoreError while its
// rows are read is thrown on, with the file left as it was.
bool saveCsvTable(WindowContext& context, const QString& path, const RowSource& table);

// The survey's vehicles as the tidy table (tidy_output.h), told as above.
bool saveTidyVehicles(WindowContext& context, const QString& path, const Database& db,
                      const TidySurvey& survey);

}  // namespace vimbel
