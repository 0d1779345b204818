// The finish panel as an operator fills it in for a download: the header's
// own fields, and a site by the school on Elm Street, northbound. Shared by
// the benchmarks and the tests that import generated downloads.
#pragma once

#include "survey/download_format.h"
#include "survey/import.h"

namespace vimbel::bench {

inline ImportInputs siteInputs(const SignHeader& header,
                               const QString& letter = QStringLiteral("A"),
                               const QString& radarMode = QStringLiteral("MPH")) {
    ImportInputs in;
    in.batchNumber = batchNumber(header.batchDate(), letter);
    in.locationCode = header.locationCode;
    in.location = QStringLiteral("Elm Street by the school");
    in.batchDate = header.startDate();
    in.startTime = header.startTime();
    in.postedSpeed = header.postedSpeed;
    in.cutoff = header.cutoff;
    in.alarm = header.alarm;
    in.radarMode = radarMode;
    in.direction = QStringLiteral("North");
    in.zone = QStringLiteral("School");
    return in;
}

}  // namespace vimbel::bench
