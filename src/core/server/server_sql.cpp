#include "server/server_sql.h"

#include "store/schema.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vimbel {

namespace {

// Every name the schema quotes (its tables, fields and indexes), under its
// name in small letters.
const QHash<QByteArray, QByteArray>& schemaNames() {
    static const QHash<QByteArray, QByteArray> names = [] {
        QHash<QByteArray, QByteArray> found;
        static const QRegularExpression quoted(QStringLiteral("\"([A-Za-z0-9_]+)\""));
        auto it = quoted.globalMatch(schemaSql());
        while (it.hasNext()) {
            const QByteArray name = it.next().captured(1).toUtf8();
            found.insert(name.toLower(), name);
        }
        return found;
    }();
    return names;
}

// The schema's tables, in small letters: of its names, the only ones a "("
// follows (INSERT INTO Header (...), ON Veh_Data (...)). Any other name
// before a "(" is a function called by a field's name, date(Date), which
// keeps the name it was called by.
const QSet<QByteArray>& schemaTables() {
    static const QSet<QByteArray> tables = [] {
        QSet<QByteArray> found;
        static const QRegularExpression table(QStringLiteral("CREATE TABLE \"([A-Za-z0-9_]+)\""));
        auto it = table.globalMatch(schemaSql());
        while (it.hasNext()) {
            found.insert(it.next().captured(1).toUtf8().toLower());
        }
        return found;
    }();
    return tables;
}

bool callsFunction(const QByteArray& in, qsizetype afterWord, const QByteArray& word) {
    qsizetype i = afterWord;
    while (i < in.size() && (in[i] == ' ' || in[i] == '\t' || in[i] == '\n' || in[i] == '\r')) {
        ++i;
    }
    return i < in.size() && in[i] == '(' && !schemaTables().contains(word.toLower());
}

// The schema's spelling of a bare word that names one of its tables or
// fields in any letter case, as SQLite reads names. A word all in capitals
// is a keyword (OFFSET, DATE) unless the schema spells it so (ID).
QByteArray schemaSpelling(const QByteArray& word) {
    const auto found = schemaNames().constFind(word.toLower());
    if (found == schemaNames().constEnd()) {
        return {};
    }
    if (word == found.value()) {
        return word;
    }
    return word == word.toUpper() ? QByteArray() : found.value();
}

bool isWordStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordPart(char c) {
    return isWordStart(c) || isDigit(c) || c == '$';
}

// Copies from i up to and including the closing quote (a doubled quote
// stays inside).
qsizetype copyQuoted(const QByteArray& in, qsizetype i, QByteArray& out) {
    const char quote = in[i];
    out += quote;
    for (++i; i < in.size(); ++i) {
        out += in[i];
        if (in[i] == quote) {
            if (i + 1 < in.size() && in[i + 1] == quote) {
                out += in[++i];
                continue;
            }
            return i + 1;
        }
    }
    return i;
}

}  // namespace

ServerSql serverSql(const QString& sql) {
    const QByteArray in = sql.toUtf8();
    ServerSql result;
    QByteArray& out = result.text;
    out.reserve(in.size() + 32);
    qsizetype i = 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            i = copyQuoted(in, i, out);
        } else if (c == '-' && i + 1 < in.size() && in[i + 1] == '-') {
            const qsizetype end = in.indexOf('\n', i);
            const qsizetype stop = end < 0 ? in.size() : end;
            out += in.mid(i, stop - i);
            i = stop;
        } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            const qsizetype end = in.indexOf("*/", i + 2);
            const qsizetype stop = end < 0 ? in.size() : end + 2;
            out += in.mid(i, stop - i);
            i = stop;
        } else if (c == '?') {
            qsizetype j = i + 1;
            while (j < in.size() && isDigit(in[j])) {
                ++j;
            }
            // A bare ? takes the number after the highest so far, as SQLite numbers it.
            const int number = j > i + 1 ? in.mid(i + 1, j - i - 1).toInt() : result.parameters + 1;
            result.parameters = std::max(result.parameters, number);
            out += '$' + QByteArray::number(number);
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < in.size() && isWordPart(in[j])) {
                ++j;
            }
            const QByteArray word = in.mid(i, j - i);
            const QByteArray name =
                callsFunction(in, j, word) ? QByteArray() : schemaSpelling(word);
            out += name.isEmpty() ? word : '"' + name + '"';
            i = j;
        } else if (isDigit(c)) {
            // A number, such as the 2 of "LIMIT 2" or 1e5: never a name.
            qsizetype j = i + 1;
            while (j < in.size() && (isWordPart(in[j]) || in[j] == '.')) {
                ++j;
            }
            out += in.mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return result;
}

}  // namespace vimbel
