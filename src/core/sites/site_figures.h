// A site's history and the agency's speed program: the spot speed study of
// each survey, one row each, for a site through the years or for every
// survey of a period, with the comparisons that tell whether a change at a
// site was real.
#pragma once

#include "sites/sites.h"
#include "stats/spot_compare.h"
#include "stats/spot_speed.h"

#include <QDate>
#include <optional>
#include <vector>

namespace vimbel {

// One survey's figures, as its study (with its kept corrections) gives them.
struct SurveyFigures {
    QString batchNumber;
    QString site;   // empty when the survey is linked to no site
    QString unit;   // "MPH" or "KPH"
    qint64 postedLimit = 0;
    QDate firstDay;  // the dates of its first and last vehicles
    QDate lastDay;
    qint64 days = 0;  // dates covered, first to last
    qint64 vehicles = 0;
    qint64 overLimitVehicles = 0;  // of those, faster than the posted limit
    std::optional<double> averageDailyVolume;  // over whole days
    // The speeds are there when a vehicle was counted.
    std::optional<double> mean;
    std::optional<double> p85;
    std::optional<double> maximum;
    std::optional<double> overLimitPercent;
    std::optional<double> overLimitPlus10Percent;
    // The hour of the week with the most vehicles more than 10 over the
    // limit per week.
    std::optional<WeekHour> topEnforcementHour;
};

// The row of one study.
SurveyFigures surveyFiguresOf(const SpotSpeedStudy& study, const QString& site);

struct SiteHistory {
    Site site;
    std::vector<SurveyFigures> surveys;  // the earliest first
};

// Throws SiteRefused for an unknown site. Tells progress how many of the
// site's surveys are studied; throws Cancelled when its watcher stops it.
SiteHistory computeSiteHistory(const Database& db, const QString& siteName,
                               const Progress& progress = {});

// The first survey at the site against its latest; and the latest survey
// before the treatment date against the first from that date on. Counted
// against the site's posted limit when it has one (else the first survey's).
// Throw StudyRefused when the site has no two such surveys.
SpotComparison compareFirstAndLatest(const Database& db, const SiteHistory& history);
SpotComparison compareBeforeAndAfter(const Database& db, const SiteHistory& history,
                                     const QDate& treatment);

// What a program summary is asked for: the surveys with a day in
// [from, to], of the sites named (every survey, linked or not, when none).
struct ProgramRequest {
    QDate from;
    QDate to;
    QStringList sites;
};

struct ProgramSummary {
    ProgramRequest request;
    // Ranked by share over the limit, the highest first (surveys without a
    // counted vehicle last).
    std::vector<SurveyFigures> surveys;
    qint64 siteCount = 0;  // distinct sites among the surveys
    qint64 vehicles = 0;
    qint64 overLimit = 0;  // of those vehicles
    std::optional<double> overLimitPercent;
};

// Throws SiteRefused for a site named that does not exist, StoreError when
// from is after to. Tells progress as computeSiteHistory does.
ProgramSummary computeProgramSummary(const Database& db, const ProgramRequest& request,
                                     const Progress& progress = {});

}  // namespace vimbel
