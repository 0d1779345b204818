/*
 * Keeps one procedure per report kind, a later one replacing the earlier, and runs it on the
 * caller's context.
 */
#include "reports/report_registry.h"

namespace vimbel {

void ReportRegistry::set(ReportKind kind, ReportProcedure procedure) {
    procedures_[kind] = std::move(procedure);
}

bool ReportRegistry::has(ReportKind kind) const {
    const auto found = procedures_.find(kind);
    // An empty function counts as no procedure, so run does not call it.
    return found != procedures_.end() && bool(found->second);
}

bool ReportRegistry::run(ReportKind kind, ReportContext& context) const {
    if (!has(kind)) {
        return false;
    }
    procedures_.at(kind)(context);
    return true;
}

}  // namespace vimbel
