/*
 * Keeps, reads and applies the sign angle and school zone of a survey. A zone's hours are stored
 * as text: zoneHoursText writes it and parseZoneHours reads it back, so the two must agree on the
 * form. A survey's own row wins over its site's, even a row that holds no correction, and both
 * readers and keepStudyCorrections depend on that rule. Rows are read through correctionsFrom,
 * which drops values that fail the same checks that typed input can be put through.
 */
#include "stats/study_corrections.h"

#include "store/schema.h"

#include <cmath>
#include <numbers>

namespace vimbel {

// Weekdays count from 1 but the array from 0, so the range test must come before the lookup. The
// end minute is outside the period: with 07:00-09:00 (420 to 540), minute 539 is in force and 540
// is not.
bool SchoolZone::inForce(int weekday, int minuteOfDay) const {
    for (const ZonePeriod& p : periods) {
        if (weekday >= 1 && weekday <= 7 && p.weekdays[size_t(weekday - 1)] &&
            minuteOfDay >= p.start && minuteOfDay < p.end) {
            return true;
        }
    }
    return false;
}

// The angle is in degrees and std::cos takes radians. At 20 degrees the factor is about 1.064, so
// a reading of 30 counts as about 31.9; at the 45-degree limit it is about 1.414.
double SpotCorrections::speedFactor() const {
    if (angle == 0) {
        return 1.0;
    }
    return 1.0 / std::cos(angle * std::numbers::pi / 180.0);
}

namespace {

const std::array<QString, 7> kDayNames = {QStringLiteral("Mon"), QStringLiteral("Tue"),
                                          QStringLiteral("Wed"), QStringLiteral("Thu"),
                                          QStringLiteral("Fri"), QStringLiteral("Sat"),
                                          QStringLiteral("Sun")};

// 0 Monday to 6 Sunday; -1 for no day's name. Letter case is set aside and
// the whole name ("Monday") is taken as well.
int dayIndex(const QString& text) {
    const QString t = text.trimmed();
    for (size_t i = 0; i < kDayNames.size(); ++i) {
        static const std::array<const char*, 7> whole = {
            "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
        if (t.compare(kDayNames[i], Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String(whole[i]), Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

// "HH:MM" as minutes from 00:00, 24:00 taken as the end of the day; -1 for
// anything else.
int clockMinutes(const QString& text) {
    // Both parts need two digits, so "07:30" gives 450 and "7:30" gives -1.
    const QString t = text.trimmed();
    if (t.size() != 5 || t[2] != u':') {
        return -1;
    }
    for (int i : {0, 1, 3, 4}) {
        // isDigit also accepts decimal digits of other scripts; the second test leaves only 0 to
        // 9.
        if (!t[i].isDigit() || t[i].unicode() > '9') {
            return -1;
        }
    }
    const int hour = t.left(2).toInt();
    const int minute = t.mid(3).toInt();
    if (minute >= 60 || hour > 24 || (hour == 24 && minute != 0)) {
        return -1;
    }
    return hour * 60 + minute;
}

// Writes what clockMinutes reads: 450 becomes "07:30" and 1440 becomes "24:00".
QString clockText(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Writes marked days as runs, Monday first: Monday to Wednesday with Friday and Saturday gives
// "Mon-Wed,Fri,Sat". A run stops at Sunday, so days entered as "Sat-Mon" come back as
// "Mon,Sat,Sun", which marks the same three days.
QString daysText(const std::array<bool, 7>& days) {
    QStringList parts;
    int i = 0;
    while (i < 7) {
        if (!days[size_t(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < 7 && days[size_t(j + 1)]) {
            ++j;
        }
        parts << (j == i ? kDayNames[size_t(i)]
                  : j == i + 1
                      ? kDayNames[size_t(i)] + u',' + kDayNames[size_t(j)]
                      : kDayNames[size_t(i)] + u'-' + kDayNames[size_t(j)]);
        i = j + 1;
    }
    return parts.join(u',');
}

}  // namespace

Outcome parseZoneHours(const QString& text, std::vector<ZonePeriod>& periods) {
    const QString example = QStringLiteral("such as \"Mon-Fri 07:00-09:00,14:00-16:00\"");
    // Periods are gathered here and handed over only once every group has been read, so a refusal
    // leaves the caller's schedule as it was.
    std::vector<ZonePeriod> read;
    const QStringList groups = text.split(u';', Qt::SkipEmptyParts);
    if (text.trimmed().isEmpty() || groups.isEmpty()) {
        return Outcome::refused(QStringLiteral("The school zone's hours are empty; give days and "
                                               "hours, %1")
                                    .arg(example));
    }
    for (const QString& group : groups) {
        // With outer blanks gone and inner ones reduced to single spaces, the first space is where
        // the days end. A list of days therefore cannot contain spaces itself.
        const QString g = group.simplified();
        const qsizetype space = g.indexOf(u' ');
        if (space < 0) {
            return Outcome::refused(
                QStringLiteral("\"%1\" needs days, a space and hours, %2").arg(g, example));
        }
        std::array<bool, 7> days{};
        for (const QString& part : g.left(space).split(u',')) {
            const QStringList ends = part.split(u'-');
            const int first = dayIndex(ends.value(0));
            const int last = ends.size() == 2 ? dayIndex(ends[1]) : first;
            if (ends.size() > 2 || first < 0 || last < 0) {
                return Outcome::refused(
                    QStringLiteral("\"%1\" is no day or run of days (Mon to Sun)").arg(part));
            }
            // Steps round the week so that a range may pass Sunday: "Sat-Mon" marks 5, 6 and 0.
            // The day is marked before the test, so a single day is marked once, and the loop ends
            // because last is always 0 to 6.
            for (int d = first;; d = (d + 1) % 7) {
                days[size_t(d)] = true;
                if (d == last) {
                    break;
                }
            }
        }
        QString hours = g.mid(space + 1);
        // Blanks among the hours carry no meaning, so "07:00 - 09:00, 14:00-16:00" reads like the
        // closed-up form.
        hours.remove(u' ');
        for (const QString& run : hours.split(u',')) {
            const QStringList ends = run.split(u'-');
            const int start = ends.size() == 2 ? clockMinutes(ends[0]) : -1;
            const int end = ends.size() == 2 ? clockMinutes(ends[1]) : -1;
            // A run without exactly two ends arrives here as -1 as well. 24:00 (1440) may end a
            // run but not start one.
            if (start < 0 || end < 0 || start >= 1440) {
                return Outcome::refused(
                    QStringLiteral("\"%1\" is no run of hours HH:MM-HH:MM").arg(run));
            }
            // Hours over midnight are refused: "22:00-06:00" is 1320 to 360. They have to be given
            // as 22:00-24:00 and, for the following days, 00:00-06:00.
            if (end <= start) {
                return Outcome::refused(
                    QStringLiteral("\"%1\" ends before it starts; a run of hours ends on the "
                                   "same day (24:00 at the latest)")
                        .arg(run));
            }
            // Each run of hours becomes a period with its own copy of the days, so "Mon-Fri
            // 07:00-09:00,14:00-16:00" yields two periods, 420 to 540 and 840 to 960.
            read.push_back({days, start, end});
        }
    }
    periods = std::move(read);
    return Outcome::done();
}

QString zoneHoursText(const std::vector<ZonePeriod>& periods) {
    // Runs of the same days are written after one list of days.
    QStringList groups;
    size_t i = 0;
    while (i < periods.size()) {
        QStringList runs;
        size_t j = i;
        // Only neighbouring periods with equal days are joined, which keeps the order of the list,
        // so reading the text back gives the same periods in the same order.
        while (j < periods.size() && periods[j].weekdays == periods[i].weekdays) {
            runs << clockText(periods[j].start) + u'-' + clockText(periods[j].end);
            ++j;
        }
        groups << daysText(periods[i].weekdays) + u' ' + runs.join(u',');
        i = j;
    }
    return groups.join(QStringLiteral("; "));
}

Outcome checkSignAngle(double angle) {
    // The isfinite test is needed for NaN, which compares false with both bounds and would
    // otherwise pass. Both 0 and 45 are accepted.
    if (!std::isfinite(angle) || angle < 0 || angle > kLargestSignAngle) {
        return Outcome::refused(
            QStringLiteral("The angle between the sign and the traffic is 0 to 45 degrees"));
    }
    return Outcome::done();
}

namespace {

// The angle and school zone of a row (Angle, Zone_Limit, Zone_Hours from
// column `first` on). What cannot be read back as a correction is no
// correction: the row is the program's own, but the file may have been
// edited by hand.
SpotCorrections correctionsFrom(const Statement& q, int first) {
    SpotCorrections corrections;
    const double angle = q.isNull(first) ? 0.0 : q.real(first);
    // The angle and the zone are judged separately, so an unusable angle does not cost the survey
    // its school zone, nor the other way round.
    if (checkSignAngle(angle).ok) {
        corrections.angle = angle;
    }
    std::vector<ZonePeriod> periods;
    // A zone needs a whole, non-negative limit and hours that parse; if either fails, the zone is
    // left out altogether.
    if (q.isInteger(first + 1) && q.integer(first + 1) >= 0 &&
        parseZoneHours(q.text(first + 2), periods).ok) {
        corrections.zone = SchoolZone{q.integer(first + 1), std::move(periods)};
    }
    return corrections;
}

// The corrections of the site the survey is linked to; none when it is
// linked to none.
SpotCorrections siteCorrections(const Database& db, const QString& batchNumber) {
    // The query names both tables and would fail if one were missing, so a database without them
    // is answered first.
    if (!db.tableExists(siteTable()) || !db.tableExists(siteSurveyTable())) {
        return {};
    }
    Statement q(db, QStringLiteral("SELECT s.Angle, s.Zone_Limit, s.Zone_Hours FROM %1 s JOIN %2 l "
                                   "ON l.Site_Name = s.Site_Name WHERE l.Batch_Number = ?1")
                        .arg(siteTable(), siteSurveyTable()));
    q.bind(1, batchNumber);
    return q.step() ? correctionsFrom(q, 0) : SpotCorrections{};
}

}  // namespace

SpotCorrections readStudyCorrections(const Database& db, const QString& batchNumber) {
    if (db.tableExists(studyCorrectionsTable())) {
        Statement q(db, QStringLiteral("SELECT Angle, Zone_Limit, Zone_Hours FROM %1 WHERE "
                                       "Batch_Number = ?1")
                            .arg(studyCorrectionsTable()));
        q.bind(1, batchNumber);
        // A row found here settles the matter even when it holds no correction; that is how a
        // survey opts out of its site's.
        if (q.step()) {
            return correctionsFrom(q, 0);
        }
    }
    // A survey that keeps none of its own is studied as its site is.
    return siteCorrections(db, batchNumber);
}

std::map<QString, SpotCorrections> readEveryStudyCorrections(const Database& db) {
    std::map<QString, SpotCorrections> every;
    // A survey's own come first: a site lends its corrections only to the
    // surveys that keep none.
    if (db.tableExists(studyCorrectionsTable())) {
        Statement q(db, QStringLiteral("SELECT Batch_Number, Angle, Zone_Limit, Zone_Hours FROM %1")
                            .arg(studyCorrectionsTable()));
        while (q.step()) {
            // emplace leaves an existing key alone, so what is entered here cannot be replaced by
            // the site pass below.
            every.emplace(q.text(0), correctionsFrom(q, 1));
        }
    }
    if (db.tableExists(siteTable()) && db.tableExists(siteSurveyTable())) {
        Statement q(db, QStringLiteral("SELECT l.Batch_Number, s.Angle, s.Zone_Limit, s.Zone_Hours "
                                       "FROM %1 s JOIN %2 l ON l.Site_Name = s.Site_Name")
                            .arg(siteTable(), siteSurveyTable()));
        while (q.step()) {
            every.emplace(q.text(0), correctionsFrom(q, 1));
        }
    }
    // Empty entries may go only after both passes. A survey with its own row at angle 0, on a site
    // with 20 degrees, needs its entry until then to keep the site's angle out.
    std::erase_if(every, [](const auto& entry) { return entry.second.none(); });
    return every;
}

void keepStudyCorrections(Database& db, const QString& batchNumber,
                          const SpotCorrections& corrections) {
    // The table's creation, the delete and the insert share one transaction, so the old row is not
    // lost without the new one taking its place.
    Transaction t(db);
    // No correction is kept as a row of its own only where the survey's
    // site would otherwise lend it one.
    const bool row = !corrections.none() || !siteCorrections(db, batchNumber).none();
    // With no table there is no old row to remove, so when there is nothing to keep either, the
    // table is not created and nothing is written.
    if (!db.tableExists(studyCorrectionsTable())) {
        if (!row) {
            return;
        }
        db.exec(studyCorrectionsTableSql());
    }
    // Deleting first makes this a replacement, and it is the whole job when no row is to be kept.
    Statement del(db, QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1")
                          .arg(studyCorrectionsTable()));
    del.bind(1, batchNumber);
    del.run();
    if (row) {
        Statement put(db, QStringLiteral("INSERT INTO %1 (Batch_Number, Angle, Zone_Limit, "
                                         "Zone_Hours) VALUES (?1, ?2, ?3, ?4)")
                              .arg(studyCorrectionsTable()));
        put.bind(1, batchNumber);
        put.bind(2, corrections.angle);
        // Without a zone, parameters 3 and 4 stay unbound, which SQLite stores as NULL, and
        // correctionsFrom reads that back as no zone.
        if (corrections.zone) {
            put.bind(3, corrections.zone->limit);
            put.bind(4, zoneHoursText(corrections.zone->periods));
        }
        put.run();
    }
    t.commit();
}

}  // namespace vimbel
