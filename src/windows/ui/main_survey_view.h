// What the preview's reports read of the windows: the survey on show as the
// main window builds it, and the chart the graphs tab left marked on the
// clipboard.
#pragma once

#include "reports/current_survey.h"
#include "ui/window_context.h"

namespace vimbel {

class MainSurveyView : public CurrentSurvey {
  public:
    explicit MainSurveyView(const WindowContext& context) : context_(context) {}

    ShownSurvey shownSurvey() const override { return context_.shownSurvey(); }
    // The picture the graphs tab left on the clipboard when it was made for
    // this survey, graph and printer mode; otherwise the graph drawn afresh.
    QImage chartPicture(ReportKind kind, const ShownSurvey& survey,
                        const QString& databasePath) const override;

  private:
    const WindowContext& context_;
};

}  // namespace vimbel
