/*
 * Supplies the survey schema's SQL and table names, and runs that schema to build a new database.
 * The statements for the program's own tables take their names from the functions beside them, so
 * a name is changed in one place. They are only returned as text here; createEmptyDatabase does
 * not run them.
 */
#include "store/schema.h"

#include "schema_sql.h"
#include "store/database_address.h"

#include <QFile>

namespace vimbel {

QString schemaSql() {
    return QString::fromUtf8(kSchemaSql);
}

QString serverSchemaSql() {
    return QString::fromUtf8(kServerSchemaSql);
}

QStringList surveyTables() {
    return {QStringLiteral("Agency"),  QStringLiteral("Breakdown"), QStringLiteral("Header"),
            QStringLiteral("Officer"), QStringLiteral("Radar"),     QStringLiteral("Summary"),
            QStringLiteral("Veh_Data")};
}

QString studyCorrectionsTable() {
    return QStringLiteral("Study_Corrections");
}

// There is no IF NOT EXISTS, so running this a second time fails; the key allows one row per batch
// number.
QString studyCorrectionsTableSql() {
    return QStringLiteral("CREATE TABLE %1 (Batch_Number TEXT PRIMARY KEY, Angle REAL, "
                          "Zone_Limit INTEGER, Zone_Hours TEXT)")
        .arg(studyCorrectionsTable());
}

QString siteTable() {
    return QStringLiteral("Site");
}

QString siteSurveyTable() {
    return QStringLiteral("Site_Survey");
}

QString siteTableSql() {
    return QStringLiteral("CREATE TABLE %1 (Site_Name TEXT PRIMARY KEY, Street TEXT, "
                          "Cross_Street TEXT, Travel_Direction TEXT, Latitude REAL, Longitude "
                          "REAL, Site_Limit INTEGER, Angle REAL, Zone_Limit INTEGER, Zone_Hours "
                          "TEXT, Note TEXT)")
        .arg(siteTable());
}

// Keyed by batch number: a survey has at most one site, while a site may have many surveys.
QString siteSurveyTableSql() {
    return QStringLiteral("CREATE TABLE %1 (Batch_Number TEXT PRIMARY KEY, Site_Name TEXT)")
        .arg(siteSurveyTable());
}

void createEmptyDatabase(const QString& path) {
    if (isServerAddress(path)) {
        Database db = Database::open(path);
        // One table found is enough to refuse, before anything is written.
        for (const QString& table : surveyTables()) {
            if (db.tableExists(table)) {
                throw StoreError(
                    QStringLiteral("The database %1 already holds survey tables (%2); it is "
                                   "left as it is")
                        .arg(db.path(), table));
            }
        }
        Transaction t(db);
        db.exec(serverSchemaSql());
        t.commit();
        return;
    }
    // Must precede the creation, as SQLite's create flag also opens an existing file.
    if (QFile::exists(path)) {
        throw StoreError(QStringLiteral("The file %1 already exists").arg(path));
    }
    Database db = Database::create(path);
    Transaction t(db);
    db.exec(schemaSql());
    t.commit();
}

}  // namespace vimbel
