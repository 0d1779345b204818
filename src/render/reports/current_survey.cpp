#include "reports/current_survey.h"

namespace vimbel {

// Never the clipboard as it stands: what another program or another survey
// left there is not this survey's chart.
QImage ChartSource::chartPicture(ReportKind, const ShownSurvey&, const QString&) const {
    return {};
}

}  // namespace vimbel
