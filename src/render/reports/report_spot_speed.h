// The spot speed study as a council reads it: the site and survey heading,
// the figures of all vehicles and of each direction, the cumulative speed
// curve, the speed histogram, the hour-of-day profile and the day table; and
// the before/after comparison of several surveys on one page. Continuation
// pages name the survey, and every page says "page N of M".
#pragma once

#include "reports/report_registry.h"
#include "stats/shown_survey.h"
#include "stats/spot_compare.h"

#include <QDate>
#include <functional>
#include <vector>

namespace vimbel {

class PageBuilder;

// The report title of the study and of the comparison.
QString spotStudyTitle();
QString spotComparisonTitle();

// The report procedure of the "Spot Speed Study" kind: the study of the
// survey on show with the study window's filters and bin width, read from
// the survey database. Throws StoreError when the survey cannot be read.
void spotSpeedStudyReport(ReportContext& context);

// Lays out the study of the survey on vp as a whole document; without a
// study (no survey selected) the page says to select one, and a study that
// kept no vehicle says so under its heading.
void writeSpotStudyDocument(PageBuilder& vp, const ShownSurvey& survey, const SpotSpeedStudy* study,
                            const QDate& today, const std::function<void()>& beep = {});

// Lays out the comparison as a whole document: each survey (surveys[i] is
// the survey of comparison.studies[i]) named with its site and dates, the
// figures side by side with the changes and the tests against the first,
// and every survey's cumulative speed curve on one chart.
void writeComparisonDocument(PageBuilder& vp, const SpotComparison& comparison,
                             const std::vector<ShownSurvey>& surveys, const QString& agency,
                             const QDate& today);

}  // namespace vimbel
