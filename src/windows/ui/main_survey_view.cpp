#include "ui/main_survey_view.h"

#include "chart_view/chart_widget.h"
#include "graphs/survey_graph.h"
#include "reports/report_kinds.h"

namespace vimbel {

QImage MainSurveyView::chartPicture(ReportKind kind, const ShownSurvey& survey,
                                    const QString& databasePath) const {
    const std::optional<SurveyGraph> drawn = reportKindRow(kind).graph;
    if (!survey.selected || !drawn) {
        return {};
    }
    const SurveyGraph graph = *drawn;
    const QImage copied = markedClipboardPicture(surveyGraphMark(databasePath, survey, graph));
    if (!copied.isNull()) {
        return copied;
    }
    // The report changes nothing outside the preview: the chart is drawn
    // for the page only, the tab's chart and the clipboard stay as they are.
    try {
        const Database db = Database::open(databasePath);
        return surveyGraphPicture(db, survey, graph);
    } catch (const StoreError&) {
        return {};  // the page keeps an empty chart box
    }
}

}  // namespace vimbel
