// What the reports read of the main window: the selected survey's values as
// tab 2 shows them, the agency and officer names, the printer mode, the
// field setup panel's inputs and the chart of the survey. The main window
// implements it; the reports only read.
#pragma once

#include "printer_mode.h"
#include "report_kind.h"

#include <QImage>
#include <QString>

namespace vimbel {

class CurrentSurvey {
  public:
    virtual ~CurrentSurvey() = default;

    // The "Report Prepared For:" box: Admin_Agency of the current agency.
    virtual QString agencyText() const = 0;
    // The "Report Prepared By:" box: Admin_Officer of the current officer.
    virtual QString officerText() const = 0;
    // A field of the selected survey's Header row, as tab 2 shows it
    // (empty when no survey is selected).
    virtual QString headerText(const QString& field) const = 0;
    // A field of the selected survey's Summary row, as tab 2 shows it.
    virtual QString summaryText(const QString& field) const = 0;
    // The same two, for the reports' own literal field names.
    QString header(const char* field) const { return headerText(QString::fromLatin1(field)); }
    QString summary(const char* field) const { return summaryText(QString::fromLatin1(field)); }
    // The "Printer Mode" choice of the graphs tab.
    virtual PrinterMode printerMode() const = 0;
    // An input of the field setup panel by its control name ("SetDate" ...).
    virtual QString fieldSetupText(const QString& input) const = 0;
    // The batch number of the selected survey (the box "Choice"); empty
    // when none is selected.
    virtual QString batchChoice() const { return header("Batch_Number"); }
    // The chart a graph report of the given kind places for this survey,
    // its graph drawn from the survey database at databasePath when no
    // picture made for it is at hand; a null image when there is no chart
    // (no survey selected, a survey without vehicles).
    virtual QImage chartPicture(ReportKind kind, const QString& databasePath) const;
};

// No survey selected and no names chosen: every text is empty.
class NoSurvey : public CurrentSurvey {
  public:
    QString agencyText() const override { return {}; }
    QString officerText() const override { return {}; }
    QString headerText(const QString&) const override { return {}; }
    QString summaryText(const QString&) const override { return {}; }
    PrinterMode printerMode() const override { return PrinterMode::Colour; }
    QString fieldSetupText(const QString&) const override { return {}; }
};

}  // namespace vimbel
