// The one-page survey summary: the survey's identification, times, place,
// the sign's settings and its results, with the officer's signature line.
#pragma once

#include "reports/report_registry.h"

#include <QString>
#include <QStringList>

namespace vimbel {

// The labels of the six over-limit bands: the MPH ones for exactly "MPH",
// the KPH ones for any other unit (an empty one too).
QStringList overLimitBandLabels(const QString& unit);

// Builds the summary page of the selected survey.
void reportSummary(ReportContext& context);

}  // namespace vimbel
