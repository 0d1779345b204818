#include "main_survey_view.h"

#include "admin_tab.h"
#include "reports_tab.h"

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
