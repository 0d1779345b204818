// A stored survey's texts read as what they stand for, for JSON: numbers as
// numbers, dates and times in ISO 8601 ("2003-03-14", "22:15",
// "2003-03-14T22:15"), the survey's length as an ISO 8601 duration
// ("P1DT3H5M"). A text that cannot be read in its form gives null, never a
// guess; the stored texts themselves are shown beside these, as they are.
#pragma once

#include "stats/shown_survey.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

namespace vimbel {

// A number as written ("035", "40.7", ".5", "-3", blanks around it): a whole
// number as one (exactly, up to 64 bits), any other as the nearest double;
// null for an empty text, for one that is no number and for one past any
// double.
QJsonValue jsonNumber(QStringView text);

// The Header and Summary fields under their stored names, typed.
QJsonObject typedHeader(const ShownSurvey& survey);
QJsonObject typedSummary(const ShownSurvey& survey);

// One survey as "list --json" gives it: batch, location, direction, zone,
// start and end, vehicles, postedLimit and unit.
QJsonObject surveyListEntry(const ShownSurvey& survey);

}  // namespace vimbel
