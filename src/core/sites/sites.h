// The agency's sites: the places its signs stand, each with a name of its
// own, the street, where it is on the map, its limit and what its studies
// correct for; and which site each survey was taken at. Kept in the
// program's own tables beside the seven survey tables, made the first time
// a site is kept: a database without them reads as having no sites.
#pragma once

#include "stats/study_corrections.h"
#include "store/database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vimbel {

// A step on the sites the operator asked for that cannot be done as asked:
// a name taken or unknown, coordinates off the globe. Not a fault of the
// database.
class SiteRefused : public StoreError {
  public:
    explicit SiteRefused(const QString& message) : StoreError(message) {}
};

struct Site {
    QString name;  // unique, never empty
    QString street;
    QString crossStreet;
    QString direction;  // of travel, as written ("Northbound")
    // WGS 84 degrees, both or neither.
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<qint64> postedLimit;
    // The angle and school zone every survey at the site is studied with,
    // unless the survey keeps its own.
    SpotCorrections corrections;
    QString note;
    bool operator==(const Site&) const = default;
};

// Refused, with the reason, for an empty name, a latitude outside -90 to 90
// or a longitude outside -180 to 180, only one of the two, a negative limit
// or an angle outside 0 to 45 degrees.
Outcome checkSite(const Site& site);

// Every site, by name.
std::vector<Site> readSites(const Database& db);
std::optional<Site> readSite(const Database& db, const QString& name);

// Throw SiteRefused for a site checkSite refuses, a name another site has
// (letter case set aside) or, for editSite and removeSite, no such site.
void addSite(Database& db, const Site& site);
// Replaces the site named `name` with `site`, which may rename it: its
// surveys stay linked to it.
void editSite(Database& db, const QString& name, const Site& site);
// Removes the site; its surveys are no longer linked to any site (the
// surveys themselves stay as they are).
void removeSite(Database& db, const QString& name);

// Links the survey to the site (in place of any site it was linked to).
// Throws SiteRefused for an unknown site or survey. The survey's own fields
// are not touched.
void linkSurvey(Database& db, const QString& batchNumber, const QString& siteName);
void unlinkSurvey(Database& db, const QString& batchNumber);
// The site the survey is linked to; none when it is linked to none.
std::optional<QString> siteOfSurvey(const Database& db, const QString& batchNumber);
// The surveys linked to the site, the earliest first (by their first day).
QStringList surveysAtSite(const Database& db, const QString& siteName);

}  // namespace vimbel
