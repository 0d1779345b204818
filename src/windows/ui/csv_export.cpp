/*
 * Asks where a CSV should go, flattens a grid's model into a CsvTable and hands tables to the
 * writers. The choosers write nothing: the caller passes the chosen path on to one of the save
 * functions. Those share toldIfNotSaved(), which turns the writer's problem text into a message
 * and a bool.
 */
#include "ui/csv_export.h"

#include "stats/tidy_output.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>

namespace vimbel {

QString askCsvFileName(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, surveyCsvFilter());
}

ChosenFile askCsvFileAndForm(QWidget* parent, const QString& caption, const QString& suggested,
                             const QStringList& filters) {
    ChosenFile chosen;
    chosen.filter = filters.value(0);
    // chosen.filter goes in as the preselected filter and comes back as the one picked.
    // filters.value(0) gives an empty text for an empty list, where at(0) would be out of range.
    chosen.path = QFileDialog::getSaveFileName(parent, caption, suggested,
                                               filters.join(QStringLiteral(";;")), &chosen.filter);
    return chosen;
}

SaveFormChooser firstFormOf(SaveFileChooser chooser) {
    return [chooser = std::move(chooser)](QWidget* parent, const QString& caption,
                                          const QString& suggested, const QStringList& filters) {
        // The filter is filled in even when the path comes back empty, so a cancel shows only in
        // the path.
        return ChosenFile{chooser(parent, caption, suggested), filters.value(0)};
    };
}

QString surveyCsvFilter() {
    return QStringLiteral("CSV files (*.csv)");
}

QString tidyCsvFilter() {
    return QStringLiteral("Tidy CSV, one row a vehicle (*.csv)");
}

CsvTable tableOfModel(const QAbstractItemModel& model) {
    CsvTable table;
    for (int column = 0; column < model.columnCount(); ++column) {
        table.header << model.headerData(column, Qt::Horizontal).toString();
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < model.columnCount(); ++column) {
            // A cell without data becomes an empty field, which keeps each row as long as the
            // header.
            fields << model.data(model.index(row, column)).toString();
        }
        table.rows.push_back(fields);
    }
    return table;
}

namespace {

bool toldIfNotSaved(WindowContext& context, const QString& path, const QString& problem) {
    if (problem.isEmpty()) {
        return true;
    }
    // An empty problem meant success above. The two-argument arg() fills both places in one pass,
    // so a "%2" inside the path stays as it is.
    context.messenger.inform(
        QStringLiteral("The table could not be saved as %1:\n%2.\nA file of that name that was "
                       "there before is left as it was.")
            .arg(QDir::toNativeSeparators(path), problem));
    return false;
}

}  // namespace

bool saveCsvTable(WindowContext& context, const QString& path, const CsvTable& table) {
    return toldIfNotSaved(context, path, writeCsvFile(path, table));
}

bool saveCsvTable(WindowContext& context, const QString& path, const RowSource& table) {
    return toldIfNotSaved(context, path, writeCsvFile(path, table));
}

bool saveTidyVehicles(WindowContext& context, const QString& path, const Database& db,
                      const TidySurvey& survey) {
    return toldIfNotSaved(context, path, writeTidyVehiclesCsvFile(path, db, survey));
}

}  // namespace vimbel
