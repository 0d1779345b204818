// A survey report built without the preview window: the same procedures on
// the same page builder, with the survey read from the database and the
// chart drawn straight into the page instead of taken from the clipboard.
#pragma once

#include "current_survey.h"
#include "database.h"
#include "page_builder.h"
#include "report_kinds.h"
#include "shown_survey.h"

#include <QDate>
#include <QImage>

namespace vimbel {

// What the reports read, from a survey read back out of the database.
class StoredSurveyView : public CurrentSurvey {
  public:
    StoredSurveyView(ShownSurvey survey, PrinterMode mode, QImage chart = {})
        : survey_(std::move(survey)), mode_(mode), chart_(std::move(chart)) {}

    QString agencyText() const override { return survey_.agency; }
    QString officerText() const override { return survey_.officer; }
    QString headerText(const QString& field) const override { return survey_.headerText(field); }
    QString summaryText(const QString& field) const override { return survey_.summaryText(field); }
    PrinterMode printerMode() const override { return mode_; }
    // The field setup sheets are filled in on tab 4 only.
    QString fieldSetupText(const QString&) const override { return {}; }
    QString batchChoice() const override { return survey_.batchChoice; }
    QImage chartPicture(ReportKind, const QString&) const override { return chart_; }

  private:
    ShownSurvey survey_;
    PrinterMode mode_;
    QImage chart_;
};

// The chart a graph report places, at the size of the report's chart box; a
// null image for a kind without a graph and for a survey without vehicles.
// Throws StoreError when the survey cannot be read.
QImage surveyChartPicture(const Database& db, const ShownSurvey& survey, ReportKind kind,
                          PrinterMode mode);

enum class ReportBuild { Built, NotInstalled, NothingBuilt };

// Builds the kind's report of the survey on vp, after the flow rows that the
// two flow reports print. Throws StoreError when the database fails.
ReportBuild buildSurveyReport(PageBuilder& vp, const ReportRegistry& registry, Database& db,
                              const ShownSurvey& survey, ReportKind kind, PrinterMode mode,
                              const QDate& today);

}  // namespace vimbel
