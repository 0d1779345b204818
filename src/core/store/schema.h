// The survey database's schema: the seven tables and the one Radar row. The
// program never creates tables; this builds the empty copy that ships with it,
// and the tables of a new, empty database on the agency's server.
#pragma once

#include "store/database.h"

namespace vimbel {

// The schema's SQL text, as kept in schema.sql.
QString schemaSql();
// The same tables in the server's types, as kept in schema_server.sql.
QString serverSchemaSql();

// The seven tables, in the order their names sort.
QStringList surveyTables();

// The program's own table beside the seven, made the first time something is
// kept in it: what each survey's spot speed study corrects for. A survey's
// deletion takes its row with it.
QString studyCorrectionsTable();
// The statement that makes it.
QString studyCorrectionsTableSql();

// The program's own tables of the agency's sites and of which site each
// survey was taken at, made the first time a site is kept; a survey's
// deletion takes its link with it.
QString siteTable();
QString siteSurveyTable();
QString siteTableSql();
QString siteSurveyTableSql();

// Writes a new empty survey database at path (which must not exist yet). At
// a server address, makes the seven tables and the Radar row in the server's
// database, which must hold none of them yet.
void createEmptyDatabase(const QString& path);

}  // namespace vimbel
