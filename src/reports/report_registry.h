// The seven report procedures of the print preview, one per report kind, and
// what each is handed while it builds its pages.
#pragma once

#include "current_survey.h"
#include "progress.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>

namespace vimbel {

class PageBuilder;

// The report kinds the shared value reportKind selects.
namespace report_kind {
constexpr int Percent85Graph = 1;    // 85th percentile and pace
constexpr int TrafficFlowGraph = 2;  // vehicle speed comparison
constexpr int ReportSummary = 3;     // survey summary
constexpr int Report15min = 4;       // traffic volume in 15-minute bins
constexpr int ReportHour = 5;        // traffic volume in hour bins
constexpr int FieldSetup = 6;        // filled-in field setup sheet
constexpr int FieldSetup2 = 7;       // blank field setup sheet
constexpr int first = Percent85Graph;
constexpr int last = FieldSetup2;
}  // namespace report_kind

struct ReportContext {
    PageBuilder& vp;
    const CurrentSurvey& survey;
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
    // Sets the procedure of a kind 1 to 7; other kinds are ignored.
    void set(int kind, ReportProcedure procedure);
    bool has(int kind) const;
    // Runs the kind's procedure; false (nothing built) for a kind outside
    // 1 to 7 or one without a procedure.
    bool run(int kind, ReportContext& context) const;

  private:
    std::array<ReportProcedure, report_kind::last> procedures_;
};

// The report's name as the operator chose it, for the printer queue and the
// PDF's title; empty for an unknown kind.
QString reportTitle(int kind);

// Fills a registry with the system's reports.
void installReports(ReportRegistry& registry);

}  // namespace vimbel
