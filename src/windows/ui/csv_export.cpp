#include "ui/csv_export.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>

namespace vimbel {

QString askCsvFileName(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QStringLiteral("CSV files (*.csv)"));
}

CsvTable tableOfModel(const QAbstractItemModel& model) {
    CsvTable table;
    for (int column = 0; column < model.columnCount(); ++column) {
        table.header << model.headerData(column, Qt::Horizontal).toString();
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < model.columnCount(); ++column) {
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

}  // namespace vimbel
