// Tables for spreadsheets: comma-separated values as RFC 4180 has them, a
// header row first, every row ended by CR LF, a field quoted when it holds a
// comma, a quote or a line break, its quotes doubled.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <vector>

namespace vimbel {

struct CsvTable {
    QStringList header;
    std::vector<QStringList> rows;
};

// One field as it stands in the file.
QString csvField(const QString& text);
// The same field appended to a row being made, as UTF-8 bytes.
void appendCsvField(QByteArray& out, QByteArrayView field);
// One row, without its CR LF.
QString csvRow(const QStringList& fields);
// The whole table in UTF-8.
QByteArray toCsv(const CsvTable& table);

// Writes the table to the file, replacing it only once the new one is
// complete and on the disk (writeFileDurably). Returns why it could not, or
// an empty text when it could.
QString writeCsvFile(const QString& path, const CsvTable& table);

// A table too large to hold, read from the database a row at a time. Each
// call of rows starts again at the first row (a text table measures its
// columns before it writes them) and hands every row's fields, as UTF-8 the
// way QString::toUtf8 writes them, to the visitor, which returns false to
// stop. rows returns false when the visitor stopped it; it throws StoreError
// when the database cannot be read.
using RowFields = std::span<const QByteArrayView>;
using RowVisitor = std::function<bool(RowFields fields)>;
struct RowSource {
    QStringList captions;
    std::function<bool(const RowVisitor& visit)> rows;
};

// Where a streamed table's bytes go, a piece of some tens of KiB at a time:
// the file being written, standard output. False when it could not take
// them, which stops the table.
using ByteSink = std::function<bool(QByteArrayView bytes)>;

// The table's CSV, the bytes toCsv makes of the same rows, into the sink.
// False when the sink refused a piece.
bool writeCsv(const RowSource& table, const ByteSink& sink);

// Writes the streamed table to the file as writeCsvFile writes a whole one.
// A StoreError while the rows are read leaves the file as it was and is
// thrown on.
QString writeCsvFile(const QString& path, const RowSource& table);

}  // namespace vimbel
