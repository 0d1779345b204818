/*
 * Keeps sites and the links from surveys to sites, turning table rows into Site values and back. A
 * site's name is first resolved by storedName to the spelling in the table, and that spelling is
 * the key for the statements that follow. Writes that take a site run in a transaction whose
 * commit comes last, after the refusals. The tables may not exist yet, so reads check for them
 * first and answer with nothing.
 */
#include "sites/sites.h"

#include "stats/stored_survey.h"
#include "store/schema.h"

#include <cmath>

namespace vimbel {

namespace {

// The order is shared by position: siteFrom reads these columns from 0 and bindSite binds them
// from 1, so Note is column 10 when read and parameter 11 when written. The UPDATE in editSite
// spells out the same order itself.
const QString kColumns = QStringLiteral(
    "Site_Name, Street, Cross_Street, Travel_Direction, Latitude, Longitude, Site_Limit, Angle, "
    "Zone_Limit, Zone_Hours, Note");

Site siteFrom(const Statement& q) {
    Site site;
    site.name = q.text(0);
    site.street = q.text(1);
    site.crossStreet = q.text(2);
    site.direction = q.text(3);
    // One coordinate without the other is dropped, which keeps the both-or-neither rule for rows
    // read back.
    if (!q.isNull(4) && !q.isNull(5)) {
        site.latitude = q.real(4);
        site.longitude = q.real(5);
    }
    if (q.isInteger(6)) {
        site.postedLimit = q.integer(6);
    }
    // What cannot be read back as a correction is no correction: the row is
    // the program's own, but the file may have been edited by hand.
    const double angle = q.isNull(7) ? 0.0 : q.real(7);
    if (checkSignAngle(angle).ok) {
        site.corrections.angle = angle;
    }
    std::vector<ZonePeriod> periods;
    // The zone is taken whole or not at all: a usable limit with hours that do not parse gives no
    // zone, and the periods are moved only after parsing succeeded.
    if (q.isInteger(8) && q.integer(8) >= 0 && parseZoneHours(q.text(9), periods).ok) {
        site.corrections.zone = SchoolZone{q.integer(8), std::move(periods)};
    }
    site.note = q.text(10);
    return site;
}

// The name is trimmed here, on its way into the table, as storedName trims the name it looks for;
// the two must agree or a site could not be found again.
void bindSite(Statement& put, const Site& site) {
    put.bind(1, site.name.trimmed());
    put.bind(2, site.street);
    put.bind(3, site.crossStreet);
    put.bind(4, site.direction);
    if (site.latitude && site.longitude) {
        put.bind(5, *site.latitude);
        put.bind(6, *site.longitude);
    } else {
        // Nulls are bound explicitly because the same binding serves UPDATE, where they clear a
        // place the site had before.
        put.bindNull(5);
        put.bindNull(6);
    }
    if (site.postedLimit) {
        put.bind(7, *site.postedLimit);
    } else {
        put.bindNull(7);
    }
    put.bind(8, site.corrections.angle);
    if (site.corrections.zone) {
        put.bind(9, site.corrections.zone->limit);
        put.bind(10, zoneHoursText(site.corrections.zone->periods));
    } else {
        put.bindNull(9);
        put.bindNull(10);
    }
    put.bind(11, site.note);
}

// The tables, made on the first step that keeps something in them.
void makeTables(Database& db) {
    // Each table is tested by itself, so a database holding just one of them gains the other.
    if (!db.tableExists(siteTable())) {
        db.exec(siteTableSql());
    }
    if (!db.tableExists(siteSurveyTable())) {
        db.exec(siteSurveyTableSql());
    }
}

// The stored name of the site named so, letter case set aside.
std::optional<QString> storedName(const Database& db, const QString& name) {
    if (!db.tableExists(siteTable())) {
        return std::nullopt;
    }
    // The name as kept is found by the table's key; only another spelling
    // of it is looked for among every name.
    Statement exact(db, QStringLiteral("SELECT Site_Name FROM %1 WHERE Site_Name = ?1")
                            .arg(siteTable()));
    exact.bind(1, name.trimmed());
    if (exact.step()) {
        return exact.text(0);
    }
    // This finds "Main St" when asked for "main st". The caller gets the table's spelling back,
    // not its own.
    Statement q(db, QStringLiteral("SELECT Site_Name FROM %1 WHERE lower(Site_Name) = lower(?1)")
                        .arg(siteTable()));
    q.bind(1, name.trimmed());
    if (!q.step()) {
        return std::nullopt;
    }
    return q.text(0);
}

QString noSuchSite(const QString& name) {
    return QStringLiteral("There is no site named \"%1\"").arg(name.trimmed());
}

void checkOrRefuse(const Site& site) {
    if (const Outcome checked = checkSite(site); !checked.ok) {
        throw SiteRefused(checked.why);
    }
}

}  // namespace

// The maps use this check too, to leave out stored sites that fail it, so a stricter rule here
// also takes existing sites off the maps. The first rule broken gives the reason.
Outcome checkSite(const Site& site) {
    if (site.name.trimmed().isEmpty()) {
        return Outcome::refused(QStringLiteral("A site needs a name"));
    }
    // Comparing has_value on both sides catches either one missing; a site with neither passes,
    // and the range checks below then skip it.
    if (site.latitude.has_value() != site.longitude.has_value()) {
        return Outcome::refused(
            QStringLiteral("A site's place on the map needs both its latitude and its longitude"));
    }
    // The isfinite test is needed for NaN, which is neither below -90 nor above 90 and would pass
    // the comparisons alone.
    if (site.latitude &&
        (!std::isfinite(*site.latitude) || *site.latitude < -90 || *site.latitude > 90)) {
        return Outcome::refused(QStringLiteral("A latitude is -90 to 90 degrees, not %1")
                                    .arg(QString::number(*site.latitude, 'g', 12)));
    }
    if (site.longitude &&
        (!std::isfinite(*site.longitude) || *site.longitude < -180 || *site.longitude > 180)) {
        return Outcome::refused(QStringLiteral("A longitude is -180 to 180 degrees, not %1")
                                    .arg(QString::number(*site.longitude, 'g', 12)));
    }
    if (site.postedLimit && *site.postedLimit < 0) {
        return Outcome::refused(QStringLiteral("A site's posted limit is a speed of 0 or more"));
    }
    if (const Outcome angle = checkSignAngle(site.corrections.angle); !angle.ok) {
        return angle;
    }
    if (site.corrections.zone && site.corrections.zone->limit < 0) {
        return Outcome::refused(QStringLiteral("A school zone's limit is a speed of 0 or more"));
    }
    return Outcome::done();
}

std::vector<Site> readSites(const Database& db) {
    std::vector<Site> sites;
    if (!db.tableExists(siteTable())) {
        return sites;
    }
    // The second sort key settles the order of names that differ only in letter case.
    Statement q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY lower(Site_Name), Site_Name")
                        .arg(kColumns, siteTable()));
    while (q.step()) {
        sites.push_back(siteFrom(q));
    }
    return sites;
}

std::optional<Site> readSite(const Database& db, const QString& name) {
    const std::optional<QString> stored = storedName(db, name);
    if (!stored) {
        return std::nullopt;
    }
    Statement q(db,
                QStringLiteral("SELECT %1 FROM %2 WHERE Site_Name = ?1").arg(kColumns, siteTable()));
    q.bind(1, *stored);
    if (!q.step()) {
        return std::nullopt;
    }
    return siteFrom(q);
}

void addSite(Database& db, const Site& site) {
    checkOrRefuse(site);
    Transaction t(db);
    // Looked up inside the transaction, together with the insert it guards. Case is set aside, so
    // "main st" is refused while "Main St" is kept.
    if (storedName(db, site.name)) {
        throw SiteRefused(
            QStringLiteral("A site named \"%1\" is kept already").arg(site.name.trimmed()));
    }
    makeTables(db);
    Statement put(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                                     "?9, ?10, ?11)")
                          .arg(siteTable(), kColumns));
    bindSite(put, site);
    put.run();
    t.commit();
}

void editSite(Database& db, const QString& name, const Site& site) {
    checkOrRefuse(site);
    Transaction t(db);
    const std::optional<QString> stored = storedName(db, name);
    if (!stored) {
        throw SiteRefused(noSuchSite(name));
    }
    const std::optional<QString> taken = storedName(db, site.name);
    // A match on the site itself is no clash, so an edit may keep the name or change only its
    // case: for "Main St" renamed to "MAIN ST", both lookups return "Main St" and the edit goes
    // on.
    if (taken && *taken != *stored) {
        throw SiteRefused(
            QStringLiteral("A site named \"%1\" is kept already").arg(site.name.trimmed()));
    }
    // The site's own table exists by now, since the name was found in it; this is for the link
    // table, which the second UPDATE needs even when no survey was ever linked.
    makeTables(db);
    Statement put(db, QStringLiteral("UPDATE %1 SET Site_Name = ?1, Street = ?2, Cross_Street = "
                                     "?3, Travel_Direction = ?4, Latitude = ?5, Longitude = ?6, "
                                     "Site_Limit = ?7, Angle = ?8, Zone_Limit = ?9, Zone_Hours = "
                                     "?10, Note = ?11 WHERE Site_Name = ?12")
                          .arg(siteTable()));
    bindSite(put, site);
    // Parameter 1 is the new name and 12 the old one, which still identifies the row.
    put.bind(12, *stored);
    put.run();
    // Links hold the site's name itself, so a rename must reach them in the same transaction,
    // trimmed just as bindSite trims it; otherwise the surveys would stay under the old name.
    Statement links(db, QStringLiteral("UPDATE %1 SET Site_Name = ?1 WHERE Site_Name = ?2")
                            .arg(siteSurveyTable()));
    links.bind(1, site.name.trimmed()).bind(2, *stored);
    links.run();
    t.commit();
}

void removeSite(Database& db, const QString& name) {
    Transaction t(db);
    const std::optional<QString> stored = storedName(db, name);
    if (!stored) {
        throw SiteRefused(noSuchSite(name));
    }
    // Links go first, so that no link is left naming a site already deleted. The link table is
    // tested for as it may be absent.
    for (const QString& table : {siteSurveyTable(), siteTable()}) {
        if (db.tableExists(table)) {
            Statement del(db, QStringLiteral("DELETE FROM %1 WHERE Site_Name = ?1").arg(table));
            del.bind(1, *stored);
            del.run();
        }
    }
    t.commit();
}

void linkSurvey(Database& db, const QString& batchNumber, const QString& siteName) {
    Transaction t(db);
    const std::optional<QString> stored = storedName(db, siteName);
    if (!stored) {
        throw SiteRefused(noSuchSite(siteName));
    }
    if (!readShownSurvey(db, batchNumber)) {
        throw SiteRefused(
            QStringLiteral("No survey is stored under the batch number \"%1\"").arg(batchNumber));
    }
    makeTables(db);
    // Deleting before inserting leaves the survey with one link at most, and linking it again to
    // the same site ends with the same single row.
    Statement del(db,
                  QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1").arg(siteSurveyTable()));
    del.bind(1, batchNumber);
    del.run();
    Statement put(db, QStringLiteral("INSERT INTO %1 (Batch_Number, Site_Name) VALUES (?1, ?2)")
                          .arg(siteSurveyTable()));
    // The stored spelling is written, not the caller's, because surveysAtSite matches links by the
    // exact name.
    put.bind(1, batchNumber).bind(2, *stored);
    put.run();
    t.commit();
}

// A survey without a link is no error: the DELETE then matches no row.
void unlinkSurvey(Database& db, const QString& batchNumber) {
    if (!db.tableExists(siteSurveyTable())) {
        return;
    }
    Statement del(db,
                  QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1").arg(siteSurveyTable()));
    del.bind(1, batchNumber);
    del.run();
}

std::optional<QString> siteOfSurvey(const Database& db, const QString& batchNumber) {
    if (!db.tableExists(siteSurveyTable())) {
        return std::nullopt;
    }
    Statement q(db, QStringLiteral("SELECT Site_Name FROM %1 WHERE Batch_Number = ?1")
                        .arg(siteSurveyTable()));
    q.bind(1, batchNumber);
    if (!q.step()) {
        return std::nullopt;
    }
    return q.text(0);
}

// An unknown site gives an empty list, not an exception. Surveys that begin on the same day are
// ordered by batch number, so the last entry is always the same one. The maps sort by the same
// keys in a query of their own and take the last survey as the latest, so a change to the order
// here belongs there too.
QStringList surveysAtSite(const Database& db, const QString& siteName) {
    QStringList batches;
    const std::optional<QString> stored = storedName(db, siteName);
    if (!stored || !db.tableExists(siteSurveyTable())) {
        return batches;
    }
    // By each survey's first day: its earliest stored vehicle's date; one
    // without a vehicle first on either engine (they would sort nothing
    // alike), so that the latest is one with vehicles.
    Statement q(db, QStringLiteral("SELECT Batch_Number FROM (SELECT l.Batch_Number AS "
                                   "Batch_Number, (SELECT min(v.Date) FROM Veh_Data v WHERE "
                                   "v.Batch_Number = l.Batch_Number) AS First_Day FROM %1 l WHERE "
                                   "l.Site_Name = ?1) AS linked ORDER BY CASE WHEN First_Day IS "
                                   "NULL THEN 0 ELSE 1 END, First_Day, Batch_Number")
                        .arg(siteSurveyTable()));
    q.bind(1, *stored);
    while (q.step()) {
        batches << q.text(0);
    }
    return batches;
}

}  // namespace vimbel
