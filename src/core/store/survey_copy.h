// Surveys copied from one survey database to another, either side a file or
// the agency's server: a desk's vimbel.mdb into the server, or the server's
// surveys into a fresh file. Each survey (its Header, Veh_Data and Summary
// rows) goes over whole in a transaction of its own; a batch number the
// destination holds already is skipped and named.
#pragma once

#include "store/database.h"

#include <QStringList>

namespace vimbel {

struct SurveyCopyResult {
    QStringList copied;   // batch numbers, in the order they were stored
    QStringList skipped;  // already in the destination, left as they were there
    qint64 vehicles = 0;  // Veh_Data rows copied
};

// Copies every survey of from into to, then the agency and officer names to
// lacks. A destination that holds no survey yet also takes the radar mode.
SurveyCopyResult copySurveys(Database& from, Database& to);

// The same between two addresses (paths or server URIs); a destination file
// that does not exist yet is made empty first.
SurveyCopyResult copySurveys(const QString& from, const QString& to);

// Every survey at from into a new survey database file at path. The copy is
// made beside path and takes the place of any file there only once it is
// whole; a failed copy leaves that file as it was.
SurveyCopyResult copySurveysToNewFile(const QString& from, const QString& path);

}  // namespace vimbel
