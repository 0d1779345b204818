// A survey report built without the preview window: the same procedures on
// the same page builder, with the survey read from the database and the
// chart drawn straight into the page instead of taken from the clipboard.
#pragma once

#include "pages/page_builder.h"
#include "reports/current_survey.h"
#include "reports/report_build.h"
#include "reports/report_kinds.h"
#include "stats/shown_survey.h"
#include "store/database.h"

#include <QDate>
#include <QImage>

namespace vimbel {

// The chart a report of a stored survey places: the one drawn for it.
class DrawnChart : public ChartSource {
  public:
    explicit DrawnChart(QImage chart) : chart_(std::move(chart)) {}
    QImage chartPicture(ReportKind, const ShownSurvey&, const QString&) const override {
        return chart_;
    }

  private:
    QImage chart_;
};

// The chart a graph report places, at the size of the report's chart box; a
// null image for a kind without a graph and for a survey without vehicles.
// Throws StoreError when the survey cannot be read.
QImage surveyChartPicture(const Database& db, const ShownSurvey& survey, ReportKind kind,
                          PrinterMode mode);

// Builds the kind's report of the survey on vp in the given printer mode,
// after the flow rows that the two flow reports print. The field setup
// sheets are filled in on tab 4 only. Throws StoreError when the database
// fails.
ReportBuild buildSurveyReport(PageBuilder& vp, const ReportRegistry& registry, Database& db,
                              const ShownSurvey& survey, ReportKind kind, PrinterMode mode,
                              const QDate& today);

}  // namespace vimbel
