// The store's SQL, written as SQLite reads it, turned into the text the
// database server reads: ?N placeholders become $N, and a bare word naming
// one of the schema's tables or fields ("Batch_Number", "offset") is quoted
// in the schema's spelling, so the server finds the mixed-case name (and a
// name that is also a keyword of the server's, such as Offset, stays a name);
// a function keeps the name it is called by, as date(Date). Strings, quoted
// names and comments pass unchanged; values are never part of the text.
#pragma once

#include <QByteArray>
#include <QString>

namespace vimbel {

struct ServerSql {
    QByteArray text;
    int parameters = 0;  // the highest placeholder number
};

ServerSql serverSql(const QString& sql);

}  // namespace vimbel
