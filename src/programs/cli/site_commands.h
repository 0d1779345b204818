// The batch program's sites: "site" adds, edits, removes, lists and shows
// the agency's sites and links surveys to them; "sites" writes them for a
// GIS as GeoJSON or KML (core/sites).
#pragma once

#include "cli/command_support.h"

#include <QCommandLineOption>
#include <QList>
#include <optional>

namespace vimbel {

QList<QCommandLineOption> siteOptions();
// The steps of "site", for its --help.
QString siteHelpAfter();
QList<QCommandLineOption> siteMapOptions();
// The --site option of import.
QCommandLineOption importSiteOption();

int runSite(const QCommandLineParser& p, Database& db, CommandContext& context);
int runSiteMaps(const QCommandLineParser& p, Database& db, CommandContext& context);

// The site --site names, as stored; a line naming none gives an empty
// name. Status 1 and its line when the site is not kept (before anything
// is imported).
std::optional<QString> importSiteOf(const QCommandLineParser& p, const Database& db,
                                    CommandContext& context, int& status);
// Links the survey just imported to that site; its line when it cannot.
int linkImported(const QString& batch, const QString& site, Database& db, CommandContext& context);

}  // namespace vimbel
