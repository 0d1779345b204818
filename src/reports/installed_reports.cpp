// The reports the preview builds, one line per report kind as each is
// written.
#include "field_setup_sheets.h"
#include "report_registry.h"

namespace vimbel {

void installReports(ReportRegistry& registry) {
    registry.set(report_kind::FieldSetup, FieldSetup);
    registry.set(report_kind::FieldSetup2, FieldSetup2);
}

}  // namespace vimbel
