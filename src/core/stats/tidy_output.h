// The tidy tables written out for other programs: CSV as csv.h writes it
// (one header row, RFC 4180 quoting, CR LF rows, UTF-8) and JSON, the values
// typed: numbers as plain numbers, dates and times in ISO 8601
// ("2003-06-21", "2003-06-21T14:05:07", a time of day alone "07:15"), an
// empty field or null where there is no value.
#pragma once

#include "stats/csv.h"
#include "stats/tidy_tables.h"

#include <QByteArray>
#include <QJsonValue>

namespace vimbel {

// The UTF-8 byte-order mark some spreadsheets want before a CSV.
inline constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// One cell as a CSV field holds it, before quoting.
QByteArray tidyCellText(const TidyCell& cell);
// One cell as a JSON value.
QJsonValue tidyCellJson(const TidyCell& cell);

// A table as CSV into the sink, after the byte-order mark when asked.
// False when the sink refused a piece.
bool writeTidyCsv(const TidyTable& table, const ByteSink& sink, bool bom = false);
// A table as one JSON array of objects, each row's values under the
// header's names.
QByteArray tidyJson(const TidyTable& table);

// The survey's vehicles as CSV (tidyVehicleHeader) or as JSON Lines (one
// object a line under the same names), read and written a piece at a time.
// False when the sink refused a piece; throws StoreError when the rows
// cannot be read.
bool writeTidyVehiclesCsv(const Database& db, const TidySurvey& survey, const ByteSink& sink,
                          bool bom = false);
bool writeTidyVehiclesJsonLines(const Database& db, const TidySurvey& survey,
                                const ByteSink& sink);

// The vehicles' CSV into a file, replacing it only once the new one is
// complete and on the disk, as writeCsvFile does: why it could not, or an
// empty text. A StoreError while the rows are read leaves the file as it
// was and is thrown on.
QString writeTidyVehiclesCsvFile(const QString& path, const Database& db,
                                 const TidySurvey& survey, bool bom = false);

}  // namespace vimbel
