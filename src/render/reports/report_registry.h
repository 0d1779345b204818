// The report procedures of the print preview, one per report kind, and what
// each is handed while it builds its pages.
#pragma once

#include "base/progress.h"
#include "base/report_kind.h"
#include "reports/current_survey.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>

namespace vimbel {

class PageBuilder;

struct ReportContext {
    PageBuilder& vp;
    // The survey on the page, taken once as the report starts.
    const ShownSurvey& survey;
    const ChartSource& charts;
    QString databasePath;  // the survey database, for the Breakdown rows
    QDate today;
    std::function<void()> beep;  // the system beep when no document begins
    // Told how far a long report has come; its cancel throws Cancelled out
    // of the procedure.
    Progress progress = {};
};

using ReportProcedure = std::function<void(ReportContext&)>;

class ReportRegistry {
  public:
    void set(ReportKind kind, ReportProcedure procedure);
    bool has(ReportKind kind) const;
    // Runs the kind's procedure; false (nothing built) for a kind without one.
    bool run(ReportKind kind, ReportContext& context) const;

  private:
    std::map<ReportKind, ReportProcedure> procedures_;
};

}  // namespace vimbel
