/*
 * Hands out the schema text as a string and runs it in one transaction on a newly created file,
 * refusing a path already taken.
 */
#include "schema.h"

#include "schema_sql.h"

#include <QFile>

namespace vimbel {

QString schemaSql() {
    return QString::fromUtf8(kSchemaSql);
}

void createEmptyDatabase(const QString& path) {
    if (QFile::exists(path)) {
        throw StoreError(QStringLiteral("The file %1 already exists").arg(path));
    }
    Database db = Database::create(path);
    Transaction t(db);
    db.exec(schemaSql());
    t.commit();
}

}  // namespace vimbel
