// What the reports read of the program: the survey on show, taken once when
// a report starts, and the chart a graph report places. The main window
// gives the survey tab 2 shows and the chart the graphs tab marked on the
// clipboard; the batch program gives a stored survey and draws its chart.
#pragma once

#include "base/report_kind.h"
#include "stats/shown_survey.h"

#include <QImage>
#include <QString>

namespace vimbel {

// Where a graph report takes its chart from.
class ChartSource {
  public:
    virtual ~ChartSource() = default;
    // The chart a graph report of the given kind places for the survey, its
    // graph drawn from the survey database at databasePath when no picture
    // made for it is at hand; a null image when there is no chart (no
    // survey selected, a survey without vehicles).
    virtual QImage chartPicture(ReportKind kind, const ShownSurvey& survey,
                                const QString& databasePath) const;
};

class CurrentSurvey : public ChartSource {
  public:
    // The survey on show with the names, the printer mode and the field
    // setup inputs, as the windows show them now.
    virtual ShownSurvey shownSurvey() const = 0;
};

// No survey selected and no names chosen: every text is empty, no chart.
class NoSurvey : public CurrentSurvey {
  public:
    ShownSurvey shownSurvey() const override { return {}; }
};

}  // namespace vimbel
