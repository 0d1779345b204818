// Tables for spreadsheets: comma-separated values as RFC 4180 has them, a
// header row first, every row ended by CR LF, a field quoted when it holds a
// comma, a quote or a line break, its quotes doubled.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vimbel {

struct CsvTable {
    QStringList header;
    std::vector<QStringList> rows;
};

// One field as it stands in the file.
QString csvField(const QString& text);
// One row, without its CR LF.
QString csvRow(const QStringList& fields);
// The whole table in UTF-8.
QByteArray toCsv(const CsvTable& table);

// Writes the table to the file, replacing it only once the new one is
// complete and on the disk (writeFileDurably). Returns why it could not, or
// an empty text when it could.
QString writeCsvFile(const QString& path, const CsvTable& table);

}  // namespace vimbel
