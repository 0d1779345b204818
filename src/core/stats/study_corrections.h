// What a survey's spot speed study corrects for, kept with the survey so
// that it comes back each time the study is made: the angle between the
// sign and the traffic (the sign reads the speed times the cosine of the
// angle), and a second limit in force at some hours of some weekdays (a
// school zone).
#pragma once

#include "base/outcome.h"
#include "store/database.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace vimbel {

// The widest angle a study corrects for, in degrees.
constexpr double kLargestSignAngle = 45.0;

// One run of minutes of the day [start, end) on the weekdays marked.
struct ZonePeriod {
    std::array<bool, 7> weekdays{};  // Monday first
    int start = 0;                   // minutes from 00:00
    int end = 0;                     // up to 1440 (24:00)
    bool operator==(const ZonePeriod&) const = default;
};

// A second limit and when it is in force.
struct SchoolZone {
    qint64 limit = 0;
    std::vector<ZonePeriod> periods;
    bool operator==(const SchoolZone&) const = default;

    // Whether the limit is in force at this minute of this weekday (1 Monday
    // to 7 Sunday).
    bool inForce(int weekday, int minuteOfDay) const;
};

struct SpotCorrections {
    double angle = 0;  // degrees, 0 to kLargestSignAngle
    std::optional<SchoolZone> zone;
    bool operator==(const SpotCorrections&) const = default;

    bool none() const { return angle == 0 && !zone; }
    // What each reading is multiplied by: 1 / cos(angle); exactly 1 at 0.
    double speedFactor() const;
};

// Reads a schedule of hours such as "Mon-Fri 07:00-09:00,14:00-16:00": day
// names (Mon to Sun) alone, in ranges or in comma lists, then one or more
// HH:MM-HH:MM runs of the same day (an end of 24:00 is the day's end); more
// such groups after a ";". Refused, with the reason, for anything else.
Outcome parseZoneHours(const QString& text, std::vector<ZonePeriod>& periods);
// The schedule written back in that form ("Mon-Fri 07:00-09:00,14:00-16:00").
QString zoneHoursText(const std::vector<ZonePeriod>& periods);

// Refused, with the reason, for an angle outside 0 to 45 degrees or no number.
Outcome checkSignAngle(double angle);

// The corrections kept with a survey; a survey that keeps none is studied
// as the site it is linked to is, and without a site (or in a database that
// has never kept any) reads as no correction.
SpotCorrections readStudyCorrections(const Database& db, const QString& batchNumber);
// The same for every survey at once, in a few queries: the surveys that are
// corrected (by their own or their site's), under their batch numbers.
std::map<QString, SpotCorrections> readEveryStudyCorrections(const Database& db);
// Keeps the corrections with the survey, in the program's own table (made
// the first time one is kept); no correction removes the survey's row,
// unless its site has corrections of its own, which it then overrides.
void keepStudyCorrections(Database& db, const QString& batchNumber,
                          const SpotCorrections& corrections);
}  // namespace vimbel
