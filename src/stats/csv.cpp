/*
 * Turns a table into CSV text field by field and row by row, then writes it out as UTF-8.
 */
#include "csv.h"

#include "durable_file.h"

namespace vimbel {

QString csvField(const QString& text) {
    const bool quoted =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) {
        return text;
    }
    QString field = text;
    // Doubled before the outer quotes go on, or those would be doubled too: a"b becomes "a""b".
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

QString csvRow(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& field : fields) {
        out << csvField(field);
    }
    return out.join(u',');
}

QByteArray toCsv(const CsvTable& table) {
    QString text = csvRow(table.header) + QStringLiteral("\r\n");
    for (const QStringList& row : table.rows) {
        text += csvRow(row) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString writeCsvFile(const QString& path, const CsvTable& table) {
    // No error from writeFileDurably becomes the empty text that means success.
    return writeFileDurably(path, toCsv(table)).value_or(QString());
}

}  // namespace vimbel
