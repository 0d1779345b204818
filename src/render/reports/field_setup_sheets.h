// The one-page site setup sheets the operator takes to the road: one filled
// in from the field setup panel, one blank with underscores for handwriting.
#pragma once

#include "base/field_setup_inputs.h"
#include "reports/report_registry.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimbel {

// One line of a sheet. A line with a y starts its group there; one without
// follows the line before it. A line beside the right column wraps inside its
// box, so a long typed entry never runs over the settings printed next to it.
struct SetupLine {
    std::optional<double> y;
    QString text;
    bool underline = false;
    bool besideColumn = false;
};

// The lines across the width (trailer, times, location group, notes heading,
// signature) and those of the right column (dates, sign settings).
struct SetupSheet {
    QList<SetupLine> left;
    QList<SetupLine> right;
};

// The filled-in sheet's lines, each input as typed into the field setup
// panel; an empty input leaves its label standing alone.
SetupSheet filledInSetupSheet(const FieldSetupInputs& inputs);
// The blank sheet's lines; it reads no input.
SetupSheet blankSetupSheet();

// Lays a sheet out on the report frame: rules, boxes, the title with the
// agency under it, both groups of lines and the "Printed:" running line.
void writeSetupSheet(ReportContext& context, const SetupSheet& sheet);

// The report procedures of the two sheets.
void FieldSetup(ReportContext& context);   // filled in
void FieldSetup2(ReportContext& context);  // blank

}  // namespace vimbel
