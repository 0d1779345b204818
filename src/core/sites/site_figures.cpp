/*
 * Turns the stored surveys into figures for a site's history, a comparison of two surveys and a
 * summary of many surveys over a period. A survey's speed study is flattened by surveyFiguresOf
 * into one SurveyFigures row, which the history and the summary both collect. The two comparisons
 * take a finished SiteHistory and rely on its surveys standing in order of first day, as
 * computeSiteHistory leaves them. They compute the chosen surveys' studies afresh from the
 * database, since the rows keep just the headline numbers. Unknown sites and unusable dates are
 * refused by exceptions.
 */
#include "sites/site_figures.h"

#include "sites/study_each.h"

#include "stats/stored_survey.h"
#include "store/schema.h"
#include "store/stored_forms.h"

#include <QSet>
#include <algorithm>

namespace vimbel {

namespace {

QString noSuchSite(const QString& name) {
    return QStringLiteral("There is no site named \"%1\"").arg(name.trimmed());
}

// Callers go on with the name of the returned site, not the one typed, so that later lookups and
// comparisons use the stored spelling.
Site siteOrRefuse(const Database& db, const QString& name) {
    std::optional<Site> site = readSite(db, name);
    if (!site) {
        throw SiteRefused(noSuchSite(name));
    }
    return std::move(*site);
}

// The two surveys' studies side by side, counted against the site's limit
// when it has one.
SpotComparison compareTwo(const Database& db, const SiteHistory& history,
                          const SurveyFigures& first, const SurveyFigures& later) {
    ComparisonOptions options;
    options.limit = history.site.postedLimit;
    std::vector<SpotSpeedStudy> studies;
    for (const SurveyFigures* figures : {&first, &later}) {
        if (const std::optional<ShownSurvey> shown = readShownSurvey(db, figures->batchNumber)) {
            options.headers.push_back(shown->header);
        }
        studies.push_back(computeSpotSpeedStudy(db, figures->batchNumber));
    }
    // Headers are matched to studies by position, so they are passed on complete or not at all. If
    // just the later survey had a header, it would stand at index 0, beside the first survey's
    // study.
    if (options.headers.size() != studies.size()) {
        options.headers.clear();
    }
    return compareStudies(std::move(studies), options);
}

// The surveys of the history a comparison can take: those with a vehicle.
std::vector<const SurveyFigures*> counted(const SiteHistory& history) {
    // The pointers lead into history.surveys and keep its order; they hold as long as the history
    // is neither changed nor destroyed.
    std::vector<const SurveyFigures*> surveys;
    for (const SurveyFigures& figures : history.surveys) {
        if (figures.vehicles > 0) {
            surveys.push_back(&figures);
        }
    }
    return surveys;
}

// Ranked: the larger share over the limit first, those without one last;
// the earlier survey first on a tie.
bool rankedBefore(const SurveyFigures& a, const SurveyFigures& b) {
    // Settling the case of one missing share first means that below this test both surveys have a
    // share or neither does, so reading b's after checking a's is sound.
    if (a.overLimitPercent.has_value() != b.overLimitPercent.has_value()) {
        return a.overLimitPercent.has_value();
    }
    if (a.overLimitPercent && *a.overLimitPercent != *b.overLimitPercent) {
        return *a.overLimitPercent > *b.overLimitPercent;
    }
    if (a.firstDay != b.firstDay) {
        return a.firstDay < b.firstDay;
    }
    return a.batchNumber < b.batchNumber;
}

}  // namespace

// A study without days or without vehicle figures leaves the matching fields at their defaults, so
// vehicles stays the mark by which counted() passes over an empty survey.
SurveyFigures surveyFiguresOf(const SpotSpeedStudy& study, const QString& site) {
    SurveyFigures figures;
    figures.batchNumber = study.batchNumber;
    figures.site = site;
    figures.unit = study.unit;
    figures.postedLimit = study.postedLimit;
    if (!study.days.empty()) {
        figures.firstDay = study.days.front().date;
        figures.lastDay = study.days.back().date;
        // Calendar days from first to last, both included: 3 to 5 March gives 2 + 1 = 3, even if
        // nothing was counted on the 4th.
        figures.days = figures.firstDay.daysTo(figures.lastDay) + 1;
    }
    figures.averageDailyVolume = study.averageDailyVolume;
    if (study.all) {
        const SpeedFigures& all = *study.all;
        figures.vehicles = all.count;
        figures.overLimitVehicles = all.overLimit[0].count;
        figures.mean = all.mean;
        figures.p85 = all.p85;
        figures.maximum = all.maximum;
        figures.overLimitPercent = all.overLimit[0].percent;
        figures.overLimitPlus10Percent = all.overLimit[2].percent;
    }
    if (!study.weekHours.enforcementHours.empty()) {
        // The enforcement hours are indexes into cells, and the first in the list is taken as the
        // top one; the check for an empty list must come before front().
        figures.topEnforcementHour =
            study.weekHours.cells[size_t(study.weekHours.enforcementHours.front())];
    }
    return figures;
}

SiteHistory computeSiteHistory(const Database& db, const QString& siteName,
                               const Progress& progress) {
    SiteHistory history;
    history.site = siteOrRefuse(db, siteName);
    const QStringList batches = surveysAtSite(db, history.site.name);
    history.surveys.resize(size_t(batches.size()));
    const SurveyStudies studies(db);
    for (size_t i = 0; i < history.surveys.size(); ++i) {
        // Reported before the survey's study is computed, so with 4 surveys the reports run from 0
        // to 3 of 4 and the last step is never reported as done.
        progress.report(qint64(i), qint64(history.surveys.size()));
        history.surveys[i] = surveyFiguresOf(studies.of(batches[qsizetype(i)]), history.site.name);
    }
    // By the first day a vehicle was counted; a survey without one last.
    std::stable_sort(history.surveys.begin(), history.surveys.end(),
                     [](const SurveyFigures& a, const SurveyFigures& b) {
                         // An invalid QDate compares as earlier than a valid one, so without this
                         // test surveys lacking a first day would lead the history and not end it.
                         if (a.firstDay.isValid() != b.firstDay.isValid()) {
                             return a.firstDay.isValid();
                         }
                         return a.firstDay < b.firstDay;
                     });
    return history;
}

// First and latest are the ends of the history's order by first day, after surveys without
// vehicles are left out.
SpotComparison compareFirstAndLatest(const Database& db, const SiteHistory& history) {
    const std::vector<const SurveyFigures*> surveys = counted(history);
    if (surveys.size() < 2) {
        throw StudyRefused(
            QStringLiteral("The site \"%1\" has no two surveys with vehicles to compare")
                .arg(history.site.name));
    }
    return compareTwo(db, history, *surveys.front(), *surveys.back());
}

SpotComparison compareBeforeAndAfter(const Database& db, const SiteHistory& history,
                                     const QDate& treatment) {
    if (!treatment.isValid()) {
        throw StudyRefused(QStringLiteral("The treatment date is no calendar date"));
    }
    // Before: the latest survey over by the day before the treatment; after:
    // the first one that started on the treatment date or later. A survey
    // running over the date is neither.
    const SurveyFigures* before = nullptr;
    const SurveyFigures* after = nullptr;
    // The order of the history does the choosing: before is overwritten by later matches, while
    // after keeps its first. With treatment on 10 June and surveys on 1–3, 5–7, 8–12, 15–16 and
    // 20–21 June, before ends as 5–7 and after as 15–16; 8–12 fits neither test.
    for (const SurveyFigures* figures : counted(history)) {
        if (figures->lastDay < treatment) {
            before = figures;
        } else if (figures->firstDay >= treatment && !after) {
            after = figures;
        }
    }
    const QString date = treatment.toString(Qt::ISODate);
    if (!before) {
        throw StudyRefused(
            QStringLiteral("The site \"%1\" has no survey with vehicles finished before %2")
                .arg(history.site.name, date));
    }
    if (!after) {
        throw StudyRefused(
            QStringLiteral("The site \"%1\" has no survey with vehicles started on %2 or later")
                .arg(history.site.name, date));
    }
    return compareTwo(db, history, *before, *after);
}

ProgramSummary computeProgramSummary(const Database& db, const ProgramRequest& request,
                                     const Progress& progress) {
    if (!request.from.isValid() || !request.to.isValid()) {
        throw StoreError(QStringLiteral("The period needs a first and a last date"));
    }
    if (request.from > request.to) {
        throw StoreError(QStringLiteral("The period's first date %1 is after its last date %2")
                             .arg(request.from.toString(Qt::ISODate),
                                  request.to.toString(Qt::ISODate)));
    }
    ProgramSummary summary;
    summary.request = request;
    QStringList wanted;
    for (const QString& name : request.sites) {
        // One unknown name refuses the whole summary. Comparing stored names also makes two
        // spellings of one site a single entry; an empty list means no filter by site.
        const QString stored = siteOrRefuse(db, name).name;
        if (!wanted.contains(stored)) {
            wanted << stored;
        }
    }
    // Each survey's first and last stored dates and its site, in one query:
    // the index on batch and date answers each end without a pass over the
    // vehicles.
    const bool linked = db.tableExists(siteSurveyTable());
    const QString sql =
        QStringLiteral("SELECT h.Batch_Number, (SELECT min(v.Date) FROM Veh_Data v WHERE "
                       "v.Batch_Number = h.Batch_Number), (SELECT max(v.Date) FROM Veh_Data v "
                       "WHERE v.Batch_Number = h.Batch_Number)%1 FROM Header h%2 "
                       "ORDER BY h.Batch_Number")
            .arg(linked ? QStringLiteral(", l.Site_Name") : QString(),
                 linked ? QStringLiteral(" LEFT JOIN %1 l ON l.Batch_Number = h.Batch_Number")
                              .arg(siteSurveyTable())
                        : QString());
    struct Candidate {
        QString batch;
        QString site;
    };
    std::vector<Candidate> candidates;
    {
        Statement q(db, sql);
        while (q.step()) {
            const QDate first = dateFromStored(q.text(1));
            const QDate last = dateFromStored(q.text(2));
            // A survey counts if it overlaps the period at all: for 1–31 May, one running 28 April
            // to 2 May is taken, and with all its vehicles, as its study isn't cut to the period.
            // A header without vehicles has NULL for both dates.
            if (!first.isValid() || !last.isValid() || last < request.from ||
                first > request.to) {
                continue;
            }
            const QString site = linked ? q.text(3) : QString();
            if (!wanted.isEmpty() && !wanted.contains(site)) {
                continue;
            }
            candidates.push_back({q.text(0), site});
        }
    }
    // Filled by index, so rows[i] belongs to candidates[i] in the totals below.
    std::vector<std::optional<SurveyFigures>> rows(candidates.size());
    const SurveyStudies studies(db);
    for (size_t i = 0; i < candidates.size(); ++i) {
        progress.report(qint64(i), qint64(candidates.size()));
        rows[i] = surveyFiguresOf(studies.of(candidates[i].batch), candidates[i].site);
    }
    QSet<QString> sites;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].site.isEmpty()) {
            sites.insert(candidates[i].site);
        }
        summary.vehicles += rows[i]->vehicles;
        summary.overLimit += rows[i]->overLimitVehicles;
        // The row is moved from here, so its counts have to be added to the totals first.
        summary.surveys.push_back(std::move(*rows[i]));
    }
    summary.siteCount = sites.size();
    // The share is taken from the pooled counts, not averaged over surveys: 10 of 100 and 90 of
    // 300 give 100 of 400, 25 percent, where the mean of 10 and 30 would be 20. With no vehicles
    // it stays unset, which avoids dividing by zero.
    if (summary.vehicles > 0) {
        summary.overLimitPercent = 100.0 * double(summary.overLimit) / double(summary.vehicles);
    }
    std::sort(summary.surveys.begin(), summary.surveys.end(), rankedBefore);
    return summary;
}

}  // namespace vimbel
