#include "sites/site_maps.h"

#include "sites/sites.h"
#include "sites/study_each.h"
#include "stats/spot_speed.h"
#include "store/schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QXmlStreamWriter>
#include <cmath>
#include <map>

namespace vimbel {

namespace {

// A figure as the study's tables show it, to a tenth.
double tenth(double value) {
    return std::round(value * 10) / 10;
}

// One property of a site: a text, a number or nothing.
struct Property {
    QString name;
    QJsonValue value;  // Null when the site or its survey has none
};

// What a map shows of a site's latest survey: its spot speed study's
// figures, with the corrections it keeps (its own, or else its site's).
struct LatestSurvey {
    QString batch;
    bool studied = false;  // false: a survey no study can be made of
    QString unit;
    qint64 limit = 0;
    std::optional<QDate> firstDay;
    std::optional<QDate> lastDay;
    std::optional<double> averageDailyVolume;
    std::optional<SpeedFigures> all;  // none when no vehicle was counted
};

LatestSurvey latestSurvey(const SurveyStudies& studies, const QString& batch) {
    LatestSurvey latest;
    latest.batch = batch;
    SpotSpeedStudy study;
    try {
        study = studies.of(batch);
    } catch (const StoreError& e) {
        // A survey the study cannot be made of (a radar mode it does not
        // know) leaves its figures out; a failing database fails the file.
        if (e.fault() != StoreFault::None) {
            throw;
        }
        return latest;
    }
    latest.studied = true;
    latest.unit = study.unit;
    latest.limit = study.postedLimit;
    if (!study.days.empty()) {
        latest.firstDay = study.days.front().date;
        latest.lastDay = study.days.back().date;
    }
    latest.averageDailyVolume = study.averageDailyVolume;
    if (study.all) {
        latest.all = std::move(*study.all);
        // Only the figures are kept, not what they were counted from.
        latest.all->bins.clear();
        latest.all->speedCounts.clear();
    }
    return latest;
}

void addLatestSurvey(const LatestSurvey& latest, std::vector<Property>& out) {
    const auto number = [](const std::optional<double>& v) {
        return v ? QJsonValue(tenth(*v)) : QJsonValue(QJsonValue::Null);
    };
    const SpeedFigures* all = latest.all ? &*latest.all : nullptr;
    const auto speed = [all, &number](double SpeedFigures::*member) {
        return all ? number(all->*member) : QJsonValue(QJsonValue::Null);
    };
    const auto over = [all](int margin) {
        return all ? QJsonValue(tenth(all->overLimit[margin].percent))
                   : QJsonValue(QJsonValue::Null);
    };
    const auto day = [](const std::optional<QDate>& d) {
        return d ? QJsonValue(d->toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
    };
    const bool studied = latest.studied;
    out.push_back({QStringLiteral("latestBatch"), latest.batch});
    out.push_back({QStringLiteral("unit"), studied ? QJsonValue(latest.unit) : QJsonValue()});
    // The limit the shares are counted against: the survey's own.
    out.push_back(
        {QStringLiteral("surveyLimit"), studied ? QJsonValue(latest.limit) : QJsonValue()});
    out.push_back({QStringLiteral("firstDay"), day(latest.firstDay)});
    out.push_back({QStringLiteral("lastDay"), day(latest.lastDay)});
    out.push_back(
        {QStringLiteral("vehicles"), all ? QJsonValue(all->count) : QJsonValue(QJsonValue::Null)});
    out.push_back({QStringLiteral("averageDailyVolume"), number(latest.averageDailyVolume)});
    out.push_back({QStringLiteral("mean"), speed(&SpeedFigures::mean)});
    out.push_back({QStringLiteral("p85"), speed(&SpeedFigures::p85)});
    out.push_back({QStringLiteral("overLimitPercent"), over(0)});
    out.push_back({QStringLiteral("overLimitPlus10Percent"), over(2)});
}

// A site on the map: its fields, its surveys and its latest survey's figures.
struct MappedSite {
    Site site;
    qsizetype surveys = 0;
    std::optional<LatestSurvey> latest;  // none without a survey
};

// Every property of a site, the same for GeoJSON and KML, in this order.
std::vector<Property> propertiesOf(const MappedSite& mapped) {
    const auto text = [](const QString& v) {
        return v.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v);
    };
    const Site& site = mapped.site;
    const SpotCorrections& c = site.corrections;
    std::vector<Property> out{
        {QStringLiteral("name"), site.name},
        {QStringLiteral("street"), text(site.street)},
        {QStringLiteral("crossStreet"), text(site.crossStreet)},
        {QStringLiteral("direction"), text(site.direction)},
        {QStringLiteral("postedLimit"),
         site.postedLimit ? QJsonValue(*site.postedLimit) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("angle"), c.angle},
        {QStringLiteral("zoneLimit"), c.zone ? QJsonValue(c.zone->limit) : QJsonValue()},
        {QStringLiteral("zoneHours"),
         c.zone ? QJsonValue(zoneHoursText(c.zone->periods)) : QJsonValue()},
        {QStringLiteral("note"), text(site.note)},
    };
    out.push_back({QStringLiteral("surveys"), qint64(mapped.surveys)});
    if (mapped.latest) {
        addLatestSurvey(*mapped.latest, out);
    } else {
        for (const char* name :
             {"latestBatch", "unit", "surveyLimit", "firstDay", "lastDay", "vehicles",
              "averageDailyVolume", "mean", "p85", "overLimitPercent", "overLimitPlus10Percent"}) {
            out.push_back({QLatin1String(name), QJsonValue(QJsonValue::Null)});
        }
    }
    return out;
}

// The surveys at each site, the earliest first, in one query for every
// site: as surveysAtSite gives them, by their first day.
std::map<QString, QStringList> surveysBySite(const Database& db) {
    std::map<QString, QStringList> bySite;
    if (!db.tableExists(siteSurveyTable())) {
        return bySite;
    }
    Statement q(db, QStringLiteral("SELECT Site_Name, Batch_Number FROM (SELECT l.Site_Name AS "
                                   "Site_Name, l.Batch_Number AS Batch_Number, (SELECT "
                                   "min(v.Date) FROM Veh_Data v WHERE v.Batch_Number = "
                                   "l.Batch_Number) AS First_Day FROM %1 l) AS linked ORDER BY "
                                   "Site_Name, CASE WHEN First_Day IS NULL THEN 0 ELSE 1 END, "
                                   "First_Day, Batch_Number")
                        .arg(siteSurveyTable()));
    while (q.step()) {
        bySite[q.text(0)] << q.text(1);
    }
    return bySite;
}

// The sites a map can show: with both coordinates, on the globe (a row
// edited by hand may hold others); each latest survey studied once.
std::vector<MappedSite> mappedSites(const Database& db) {
    const std::map<QString, QStringList> surveys = surveysBySite(db);
    std::vector<MappedSite> mapped;
    for (Site& site : readSites(db)) {
        if (site.latitude && checkSite(site).ok) {
            mapped.push_back({std::move(site), 0, std::nullopt});
        }
    }
    std::vector<std::pair<size_t, QString>> latest;  // a site's index, its latest survey
    for (size_t i = 0; i < mapped.size(); ++i) {
        const auto at = surveys.find(mapped[i].site.name);
        if (at != surveys.end() && !at->second.isEmpty()) {
            mapped[i].surveys = at->second.size();
            latest.emplace_back(i, at->second.last());
        }
    }
    const SurveyStudies studies(db);
    for (const auto& [site, batch] : latest) {
        mapped[site].latest = latestSurvey(studies, batch);
    }
    return mapped;
}

// A number as KML writes it: the shortest text that reads back as it.
QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString valueText(const QJsonValue& value) {
    if (value.isDouble()) {
        return numberText(value.toDouble());
    }
    return value.toString();
}

}  // namespace

QByteArray sitesGeoJson(const Database& db) {
    QJsonArray features;
    for (const MappedSite& mapped : mappedSites(db)) {
        const Site& site = mapped.site;
        QJsonObject properties;
        for (const Property& p : propertiesOf(mapped)) {
            properties.insert(p.name, p.value);
        }
        features.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("Feature")},
            {QStringLiteral("geometry"),
             QJsonObject{
                 {QStringLiteral("type"), QStringLiteral("Point")},
                 {QStringLiteral("coordinates"), QJsonArray{*site.longitude, *site.latitude}}}},
            {QStringLiteral("properties"), properties},
        });
    }
    const QJsonObject collection{{QStringLiteral("type"), QStringLiteral("FeatureCollection")},
                                 {QStringLiteral("features"), features}};
    return QJsonDocument(collection).toJson(QJsonDocument::Indented);
}

QByteArray sitesKml(const Database& db) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    xml.writeStartElement(QStringLiteral("kml"));
    xml.writeStartElement(QStringLiteral("Document"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Sites"));
    for (const MappedSite& mapped : mappedSites(db)) {
        const Site& site = mapped.site;
        xml.writeStartElement(QStringLiteral("Placemark"));
        xml.writeTextElement(QStringLiteral("name"), site.name);
        QStringList where;
        for (const QString& part : {site.street, site.crossStreet, site.direction}) {
            if (!part.isEmpty()) {
                where << part;
            }
        }
        if (!where.isEmpty()) {
            xml.writeTextElement(QStringLiteral("description"), where.join(QStringLiteral(", ")));
        }
        xml.writeStartElement(QStringLiteral("ExtendedData"));
        for (const Property& p : propertiesOf(mapped)) {
            if (p.value.isNull()) {
                continue;
            }
            xml.writeStartElement(QStringLiteral("Data"));
            xml.writeAttribute(QStringLiteral("name"), p.name);
            xml.writeTextElement(QStringLiteral("value"), valueText(p.value));
            xml.writeEndElement();
        }
        xml.writeEndElement();  // ExtendedData
        xml.writeStartElement(QStringLiteral("Point"));
        xml.writeTextElement(QStringLiteral("coordinates"),
                             numberText(*site.longitude) + u',' + numberText(*site.latitude));
        xml.writeEndElement();  // Point
        xml.writeEndElement();  // Placemark
    }
    xml.writeEndElement();  // Document
    xml.writeEndElement();  // kml
    xml.writeEndDocument();
    return bytes;
}

}  // namespace vimbel
