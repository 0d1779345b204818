// A few small surveys at two sites and one at none, stored straight into a
// survey database, for the tests of a site's history and the program
// summary: Maple Avenue (a limit of 30 of its own; surveys posted at 35,
// 35 and 25), Elm Street (no limit of its own) and a survey at no site.
#pragma once

#include "sites/sites.h"
#include "store/database.h"

#include <QDate>
#include <vector>

namespace vimbel::testing {

struct Planned {
    const char* batch;
    const char* site;  // "" for none
    const char* limit;
    const char* first;  // ISO dates of the first and last vehicles
    const char* last;
    std::vector<int> speeds;  // half on the first day, half on the last
};

inline const std::vector<Planned>& planned() {
    static const std::vector<Planned> surveys = {
        {"MA-1", "Maple Avenue", "35", "2024-03-01", "2024-03-02", {28, 33, 36, 41, 44, 30}},
        {"MA-2", "Maple Avenue", "35", "2024-05-10", "2024-05-11", {25, 27, 31, 29, 26, 24}},
        {"MA-3", "Maple Avenue", "25", "2024-09-01", "2024-09-03", {22, 24, 26, 28, 23, 21}},
        {"ELM-1", "Elm Street", "25", "2024-04-01", "2024-04-01", {35, 38, 40, 27}},
        {"LOOSE", "", "30", "2024-12-31", "2025-01-01", {31, 29}},
    };
    return surveys;
}

inline void storeSurveys(Database& db) {
    Site maple;
    maple.name = QStringLiteral("Maple Avenue");
    maple.street = QStringLiteral("Maple Avenue");
    maple.postedLimit = 30;
    addSite(db, maple);
    Site elm;
    elm.name = QStringLiteral("Elm Street");
    addSite(db, elm);
    for (const Planned& p : planned()) {
        const QString batch = QString::fromLatin1(p.batch);
        const QDate first = QDate::fromString(QLatin1String(p.first), Qt::ISODate);
        Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Location, Date, "
                                            "Time, Violation_Alert, Radar_Mode, Direction) "
                                            "VALUES (?1, ?2, ?3, '08:00', ?4, 'MPH', 'North')"));
        header.bind(1, batch).bind(2, QString::fromLatin1(p.site));
        header.bind(3, first.toString(QStringLiteral("MM/dd/yyyy")));
        header.bind(4, QString::fromLatin1(p.limit));
        header.run();
        Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                            "Veh_Direction, Speed, Time, Date) VALUES "
                                            "(?1, ?2, ?3, ?4, ?5, ?6)"));
        for (size_t i = 0; i < p.speeds.size(); ++i) {
            const bool late = i >= p.speeds.size() / 2;
            insert.bind(1, batch).bind(2, qint64(i)).bind(3, i % 2 ? QStringLiteral("-")
                                                                   : QStringLiteral("+"));
            insert.bind(4, qint64(p.speeds[i]));
            insert.bind(5, late ? QStringLiteral("17:30") : QStringLiteral("08:15"));
            insert.bind(6, QString::fromLatin1(late ? p.last : p.first));
            insert.run();
        }
        if (*p.site) {
            linkSurvey(db, batch, QString::fromLatin1(p.site));
        }
    }
}

}  // namespace vimbel::testing
