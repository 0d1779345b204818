#include "main_survey_view.h"

#include "admin_tab.h"
#include "chart_widget.h"
#include "report_kinds.h"
#include "reports_tab.h"
#include "survey_graph.h"

namespace vimbel {

QString MainSurveyView::agencyText() const {
    return reports_.shownSurvey().agency;
}

QString MainSurveyView::officerText() const {
    return reports_.shownSurvey().officer;
}

// Before a survey is picked the survey panels are hidden: the reports print
// nothing after their labels rather than whatever row the view stands on.
QString MainSurveyView::headerText(const QString& field) const {
    const ShownSurvey survey = reports_.shownSurvey();
    return survey.selected ? survey.headerText(field) : QString();
}

QString MainSurveyView::summaryText(const QString& field) const {
    const ShownSurvey survey = reports_.shownSurvey();
    return survey.selected ? survey.summaryText(field) : QString();
}

QString MainSurveyView::batchChoice() const {
    const ShownSurvey survey = reports_.shownSurvey();
    return survey.selected ? survey.batchChoice : QString();
}

QImage MainSurveyView::chartPicture(ReportKind kind, const QString& databasePath) const {
    const ShownSurvey survey = reports_.shownSurvey();
    const std::optional<SurveyGraph> drawn = reportKindRow(kind).graph;
    if (!survey.selected || !drawn) {
        return {};
    }
    const SurveyGraph graph = *drawn;
    const PrinterMode mode = printerMode();
    const QImage copied =
        markedClipboardPicture(surveyGraphMark(databasePath, survey, graph, mode));
    if (!copied.isNull()) {
        return copied;
    }
    // The report changes nothing outside the preview: the chart is drawn
    // for the page only, the tab's chart and the clipboard stay as they are.
    try {
        const Database db = Database::open(databasePath);
        return surveyGraphPicture(db, survey, graph, mode);
    } catch (const StoreError&) {
        return {};  // the page keeps an empty chart box
    }
}

PrinterMode MainSurveyView::printerMode() const {
    return printerMode_ ? printerMode_() : PrinterMode::Colour;
}

QString MainSurveyView::fieldSetupText(const QString& input) const {
    const FieldSetupInputs in = admin_.fieldSetupInputs();
    const std::pair<const char*, const QString*> inputs[] = {
        {"SetDate", &in.startDate},    {"SetTime", &in.startTime},
        {"SetID", &in.trailerId},      {"SetCode", &in.batchCode},
        {"SetLocation", &in.location}, {"SetDirection", &in.direction},
        {"SetZone", &in.zone},         {"SetLimit", &in.postedLimit},
        {"SetMin", &in.minimumRadar},  {"SetMax", &in.maximumRadar},
        {"SetCutoff", &in.cutOff},     {"SetAlarm", &in.alarm},
        {"SetName", &in.performedBy},
    };
    for (const auto& [name, text] : inputs) {
        if (input == QLatin1String(name)) {
            return *text;
        }
    }
    return {};
}

}  // namespace vimbel
