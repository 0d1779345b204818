// What the operator typed into the field setup panel, as the filled-in site
// setup sheet prints it. Free text throughout: nothing checks or stores it.
#pragma once

#include <QString>

namespace vimbel {

struct FieldSetupInputs {
    QString startDate;     // SetDate
    QString startTime;     // SetTime
    QString trailerId;     // SetID
    QString batchCode;     // SetCode
    QString location;      // SetLocation
    QString direction;     // SetDirection
    QString zone;          // SetZone
    QString postedLimit;   // SetLimit
    QString minimumRadar;  // SetMin
    QString maximumRadar;  // SetMax
    QString cutOff;        // SetCutoff
    QString alarm;         // SetAlarm
    QString performedBy;   // SetName
};

}  // namespace vimbel
