// The reports the preview builds, one line per report kind as each is
// written.
#include "report_registry.h"

namespace vimbel {

void installReports(ReportRegistry& registry) {
    Q_UNUSED(registry);
}

}  // namespace vimbel
