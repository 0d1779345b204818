// The survey on show: the batch picked on the reports tab with the Header
// and Summary texts its labels show, the names the reports are prepared for
// and by, the field setup panel's inputs and the printer mode. Graphs, grids,
// exports and reports read these texts and recompute nothing.
#pragma once

#include "base/field_setup_inputs.h"
#include "base/printer_mode.h"
#include "stats/spot_speed.h"
#include "stats/summary.h"

#include <QString>
#include <span>

namespace vimbel {

// One Header row, every field in its stored text form.
struct HeaderRow {
    QString batchNumber;
    QString locationCode;
    QString location;
    QString date;  // the start date as the finish panel gave it
    QString time;
    QString violationAlert;  // the posted limit
    QString blankSpeed;      // the high speed cut-off
    QString alarmSpeed;
    QString radarMode;  // "MPH" or "KPH"
    QString direction;
    QString zone;
    QString fieldSetup;
};

struct ShownSurvey {
    // False until a survey has been picked from the list; until then the
    // survey panels are hidden and every Header and Summary text is empty.
    bool selected = false;
    // The batch number in the box "Choice".
    QString batchChoice;
    HeaderRow header;
    SummaryRow summary;
    QString agency;   // "Report Prepared For:"
    QString officer;  // "Report Prepared By:"
    FieldSetupInputs fieldSetup;
    PrinterMode printerMode = PrinterMode::Colour;
    // The spot speed study window's filters and bin width; the whole survey
    // in 5-unit bins while that window has not been opened.
    SpotStudyOptions spotStudy;
};

// A stored column and the member that holds its text.
template <typename Row>
struct RowColumn {
    const char* name;
    QString Row::*member;
};

// The columns of Header and of Summary in stored order, each with its member:
// the one place a column's name meets the member that carries it.
std::span<const RowColumn<HeaderRow>> headerColumns();
std::span<const RowColumn<SummaryRow>> summaryColumns();

// The stored column a member carries, from the tables above. A window binds
// its labels by member, so a misspelt field fails to build rather than show
// a blank label.
QString columnName(QString HeaderRow::*member);
QString columnName(QString SummaryRow::*member);

}  // namespace vimbel
