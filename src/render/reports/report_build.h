// The one way a report of a survey is laid out, in the print preview and in
// the batch program alike: the kind's procedure on the page builder it is
// handed, the document named after the report.
#pragma once

#include "reports/report_kinds.h"
#include "reports/report_registry.h"

namespace vimbel {

enum class ReportBuild { Built, NotInstalled, NothingBuilt };

// Lays out the kind's report of context.survey on context.vp, titled with
// the report's name. NotInstalled (and nothing touched) when this program
// has no procedure for the kind; NothingBuilt when the procedure laid out no
// page or the page builder failed. What the procedure throws (StoreError
// from the database, Cancelled from its progress) goes on to the caller.
ReportBuild buildReportDocument(const ReportRegistry& registry, ReportKind kind,
                                ReportContext& context);

}  // namespace vimbel
