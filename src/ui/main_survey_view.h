// What the reports read of the main window: the selected survey and the
// agency and officer names as tab 2 shows them, the printer mode of tab 3
// and the field setup panel of tab 4.
#pragma once

#include "current_survey.h"

#include <functional>

namespace vimbel {

class AdminTab;
class ReportsTab;

class MainSurveyView : public CurrentSurvey {
  public:
    MainSurveyView(const ReportsTab& reports, const AdminTab& admin)
        : reports_(reports), admin_(admin) {}

    // Where the "Printer Mode" choice comes from; without one, colour.
    void setPrinterModeSource(std::function<PrinterMode()> source) {
        printerMode_ = std::move(source);
    }

    QString agencyText() const override;
    QString officerText() const override;
    QString headerText(const QString& field) const override;
    QString summaryText(const QString& field) const override;
    PrinterMode printerMode() const override;
    QString fieldSetupText(const QString& input) const override;
    QString batchChoice() const override;
    // The picture the graphs tab left on the clipboard when it was made for
    // this survey, graph and printer mode; otherwise the graph drawn afresh.
    QImage chartPicture(ReportKind kind, const QString& databasePath) const override;

  private:
    const ReportsTab& reports_;
    const AdminTab& admin_;
    std::function<PrinterMode()> printerMode_;
};

}  // namespace vimbel
