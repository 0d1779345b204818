// The forms in which the surveys keep and show their dates and times, and the
// one reader of each. Veh_Data keeps ISO dates and 24-hour times, so that SQL
// compares and orders them as dates and times; the windows and the Header
// show month/day/year dates and "hh:mm" times, the Summary 12-hour times.
#pragma once

#include "store/store_error.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

namespace vimbel {

// A date or time text that cannot be read in its form. Not a fault of the
// database: those who catch StoreError catch it too.
class DateTimeError : public StoreError {
  public:
    explicit DateTimeError(const QString& message) : StoreError(message) {}
};

QString storedDate(const QDate& date);        // "2003-06-21"
QString storedTime(const QTime& time);        // "14:05"
QDate dateFromStored(const QString& stored);  // invalid QDate when malformed
QTime timeFromStored(const QString& stored);  // invalid QTime when malformed

// A two-digit year is the one ending in those digits that lies nearest this
// year (fifty before to forty-nine after): the sign's years, 2000 to 2099.
constexpr int kTwoDigitYearsNear = 2050;

// A date as the windows show it, month/day/year: "06/21/2003", "6/21/03".
// Month and day take one or two digits, the year two (the one nearest
// nearYear) or more (as it stands); blanks only around the whole text.
// Invalid when it is no calendar date.
QDate dateFromShown(QStringView shown, int nearYear = kTwoDigitYearsNear);

// A time of day as the windows show it: 24-hour "14:05" or 12-hour
// "02:05 PM" (AM/PM in either letter case). The hour takes one or two
// digits, the minute two; blanks only around the whole text and before
// AM/PM. Invalid when it is no time of day.
QTime timeFromShown(QStringView shown);

// The clock a vehicle was seen at: the survey's start plus the vehicle's
// offset in seconds, to the minute, and how many days after the start day.
struct ClockAfterStart {
    qint64 days = 0;
    int hour = 0;
    int minute = 0;
};
ClockAfterStart startPlusOffset(const QTime& start, qint64 offsetSeconds);
// The same from the start's hour and minute, for the loops that run once a
// vehicle.
inline ClockAfterStart startPlusOffset(int startHour, int startMinute, qint64 offsetSeconds) {
    qint64 days = (offsetSeconds / 3600) / 24;
    qint64 hour = startHour + (offsetSeconds / 3600) % 24;
    qint64 minute = startMinute + (offsetSeconds / 60) % 60;
    if (minute > 59) {
        minute -= 60;
        ++hour;
    }
    if (hour >= 24) {
        hour -= 24;
        ++days;
    }
    return {days, int(hour), int(minute)};
}

}  // namespace vimbel
