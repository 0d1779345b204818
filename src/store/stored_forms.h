// The forms in which Veh_Data keeps its dates and times: ISO dates and
// 24-hour times, so that SQL compares and orders them as dates and times.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace vimbel {

QString storedDate(const QDate& date);        // "2003-06-21"
QString storedTime(const QTime& time);        // "14:05"
QDate dateFromStored(const QString& stored);  // invalid QDate when malformed
QTime timeFromStored(const QString& stored);  // invalid QTime when malformed

// A date as the finish panel shows it, month/day/year ("06/21/2003"; a
// two-digit year lies in 2000 to 2099). Invalid when it is no calendar date.
QDate dateFromShown(QStringView shown);

}  // namespace vimbel
