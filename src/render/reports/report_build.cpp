/*
 * Refuses a kind the registry lacks before the page builder is touched, then counts a run as built
 * only if it succeeded, nothing failed and a page exists.
 */
#include "reports/report_build.h"

#include "pages/page_builder.h"

namespace vimbel {

ReportBuild buildReportDocument(const ReportRegistry& registry, ReportKind kind,
                                ReportContext& context) {
    if (!registry.has(kind)) {
        return ReportBuild::NotInstalled;
    }
    PageBuilder& vp = context.vp;
    vp.setDocumentTitle(reportTitle(kind));
    if (!registry.run(kind, context) || vp.documentFailed() || vp.pageCount() == 0) {
        return ReportBuild::NothingBuilt;
    }
    return ReportBuild::Built;
}

}  // namespace vimbel
