/*
 * Keeps one procedure per report kind in an array indexed by kind - 1 and runs it on request.
 * Kinds outside first to last are ignored by set, while has and run answer false for them.
 */
#include "report_registry.h"

namespace vimbel {

namespace {

bool known(int kind) {
    return kind >= report_kind::first && kind <= report_kind::last;
}

}  // namespace

QString reportTitle(int kind) {
    static const char* const titles[] = {
        "85th Percentile Report", "Traffic Flow Report", "Traffic Summary Report",
        "15 Minute Traffic Flow", "Hour Traffic Flow",   "Field Setup Form",
        "Blank Field Setup Form",
    };
    // Kind 3 reads titles[2], "Traffic Summary Report"; the range test comes first to keep the
    // index inside the array.
    return known(kind) ? QString::fromLatin1(titles[kind - 1]) : QString();
}

void ReportRegistry::set(int kind, ReportProcedure procedure) {
    if (known(kind)) {
        procedures_[size_t(kind - 1)] = std::move(procedure);
    }
}

bool ReportRegistry::has(int kind) const {
    return known(kind) && bool(procedures_[size_t(kind - 1)]);
}

bool ReportRegistry::run(int kind, ReportContext& context) const {
    if (!has(kind)) {
        return false;
    }
    procedures_[size_t(kind - 1)](context);
    return true;
}

}  // namespace vimbel
