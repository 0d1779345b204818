// The texts in which statistics are stored and shown: one decimal, whole
// numbers, two digits, counts, 12-hour clock times and short dates.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

namespace vimbel {

// "###.0": one decimal, a half rounded away from zero as the decimal value
// reads (40.65 gives 40.7 although the double is a hair below it); no digit
// before the point below 1 (.5).
QString oneDecimal(double value);
// "##": whole number, rounded the same way; 0 gives an empty text.
QString wholeNumber(double value);
// "00": at least two digits.
QString twoDigits(qint64 value);
// The plain digits of a count: "0" for none.
QString countText(qint64 value);
// "hh:mm AMPM": 14:30 gives "02:30 PM", 00:05 gives "12:05 AM".
QString clockTime(int hour, int minute);
QString clockTime(const QTime& time);
// "mm/dd/yy".
QString shortDate(const QDate& date);

// The number at the start of a text, blanks ignored: "035" is 35, " 40.5 mph"
// is 40.5, a text without digits is 0, one with more digits than a double
// holds is infinity.
double leadingNumber(QStringView text);

}  // namespace vimbel
