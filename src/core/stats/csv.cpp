/*
 * Turns rows of text into CSV along two paths that must yield the same bytes. The whole-table path
 * builds one QString and converts it to UTF-8 at the end; the streamed path works on UTF-8 bytes
 * and hands them to a sink in pieces, so memory stays bounded by a piece and a row. A quoting
 * change in csvField therefore has to be made in appendCsvField too.
 */
#include "stats/csv.h"

#include "files/durable_file.h"

namespace vimbel {

QString csvField(const QString& text) {
    const bool quoted =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) {
        return text;
    }
    QString field = text;
    // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled too:
    // 5" becomes "5""".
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
    return writeFileDurably(path, toCsv(table)).why;
}

namespace {

// What the writer gathers before handing a piece to the sink.
constexpr qsizetype kPiece = 64 * 1024;

}  // namespace

// Scanning single bytes is enough, since in UTF-8 a byte of a multi-byte character never equals a
// comma, quote, CR or LF.
void appendCsvField(QByteArray& out, QByteArrayView field) {
    bool quoted = false;
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        out.append(field);
        return;
    }
    out.append('"');
    for (const char c : field) {
        if (c == '"') {
            out.append('"');
        }
        out.append(c);
    }
    out.append('"');
}

namespace {

void appendRow(QByteArray& out, RowFields fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        appendCsvField(out, fields[i]);
    }
    out.append("\r\n", 2);
}

}  // namespace

bool writeCsv(const RowSource& table, const ByteSink& sink) {
    QByteArray piece;
    // The size is checked only after a whole row is appended, so a piece can pass kPiece; the
    // extra 4096 bytes usually spare a reallocation.
    piece.reserve(kPiece + 4096);
    std::vector<QByteArray> captions;
    for (const QString& caption : table.captions) {
        captions.push_back(caption.toUtf8());
    }
    const std::vector<QByteArrayView> header(captions.begin(), captions.end());
    appendRow(piece, header);
    const bool whole = table.rows([&piece, &sink](RowFields fields) {
        appendRow(piece, fields);
        if (piece.size() < kPiece) {
            return true;
        }
        const bool taken = sink(piece);
        // The buffer is reused for the next rows, so a sink must finish with the bytes before it
        // returns.
        piece.clear();
        return taken;
    });
    // Sends the remainder under kPiece, unless the sink has already refused a piece or nothing is
    // left.
    return whole && (piece.isEmpty() || sink(piece));
}

QString writeCsvFile(const QString& path, const RowSource& table) {
    DurableFile file(path);
    if (const Outcome opened = file.open(); !opened.ok) {
        return opened.why;
    }
    writeCsv(table, [&file](QByteArrayView bytes) { return file.write(bytes); });
    return file.commit().why;
}

}  // namespace vimbel
