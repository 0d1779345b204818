// Stored surveys as one Excel workbook: for each batch, in the order asked,
// a set of sheets under its batch number:
//   "BATCH Survey"      the Header and Summary fields by their stored names,
//                       each typed (numbers, dates, times) beside its stored
//                       text, and the field setup panel's site inputs when
//                       given;
//   "BATCH Figures", "BATCH Bins", "BATCH Hours", "BATCH Dates"
//                       the spot speed study's tables;
//   "BATCH Volume", "BATCH Peaks", "BATCH Week hours"
//                       its traffic volume over whole days, each day's and
//                       the average weekday's AM and PM peak hours, and the
//                       168 hours of the week;
//   "BATCH Flow 15 min", "BATCH Flow 60 min"
//                       the traffic-flow bins;
//   "BATCH Vehicles"    every stored vehicle, in further sheets "BATCH
//                       Vehicles 2", ... past a sheet's rows, each under the
//                       same header row.
// The tables have the columns of the tidy CSV, the units in the captions.
// A batch number too long or with characters a sheet name cannot hold is
// cut and mended, so that every name is valid and no two alike.
#pragma once

#include "base/field_setup_inputs.h"
#include "base/outcome.h"
#include "base/progress.h"
#include "stats/csv.h"
#include "stats/spot_speed.h"
#include "store/database.h"
#include "workbook/xlsx_workbook.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vimbel {

struct WorkbookRequest {
    QStringList batches;
    // The field setup panel's inputs, which only the windows have.
    std::optional<FieldSetupInputs> siteInputs;
    // The study the sheets show: the whole survey in 5-unit bins with the
    // corrections kept with it, unless the spot speed study window asks for
    // its own.
    SpotStudyOptions study;
    // Data rows of a vehicle sheet before the next begins (Excel's, less the
    // header row); a test gives fewer.
    qint64 vehicleRowsPerSheet = kExcelRowLimit - 1;
    // Where the library makes the workbook before it is handed on; the
    // system's temporary folder when empty.
    QString tempFolder;
    // Told of the vehicles written over all batches; its cancel throws
    // Cancelled, and nothing is written.
    Progress progress;
};

// The workbook into the file, whole or not at all: a working file beside
// it, synced and renamed into its place; on any failure an existing file is
// left as it was and nothing is left beside it. The reason in words fit to
// follow "could not be written: ". Throws StoreError when a survey cannot be
// read (a batch not stored among them) and Cancelled when the progress says
// stop.
Outcome writeSurveyWorkbook(const Database& db, const WorkbookRequest& request,
                            const QString& path);
// The same workbook's bytes into a sink (standard output).
Outcome writeSurveyWorkbook(const Database& db, const WorkbookRequest& request,
                            const ByteSink& sink);

// The sheets' names, in order, that the request's batches are given,
// without the vehicle sheets past the first: for tests and messages.
QStringList workbookSheetPrefixes(const QStringList& batches);

}  // namespace vimbel
