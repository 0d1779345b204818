/*
 * Turns dates and times into text and back, in a fixed stored form and a looser shown one. The
 * readers of shown text match a pattern first and leave the calendar and clock ranges to QDate and
 * QTime. Text that fails at either stage comes back as an invalid value, so callers must test
 * isValid().
 */
#include "store/stored_forms.h"

#include <QRegularExpression>

namespace vimbel {

namespace {

constexpr int kHalfCentury = 50;

// The year ending in the two digits that lies nearest the given year.
int yearNear(int twoDigits, int near) {
    const int low = near - kHalfCentury;
    // The remainder of a negative number is negative in C++, hence the added 100: for 3 near 2050,
    // low is 2000, -1997 % 100 is -97, and the result is 2003.
    return low + ((twoDigits - low) % 100 + 100) % 100;
}

}  // namespace

QString storedDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString storedTime(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm"));
}

QDate dateFromStored(const QString& stored) {
    return QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
}

QTime timeFromStored(const QString& stored) {
    return QTime::fromString(stored, QStringLiteral("HH:mm"));
}

QDate dateFromShown(QStringView shown, int nearYear) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{3,})$"));
    const QRegularExpressionMatch m = form.match(shown.trimmed());
    if (!m.hasMatch()) {
        return QDate();
    }
    bool ok = false;
    int year = m.capturedView(3).toInt(&ok);
    if (!ok) {
        return QDate();  // more digits than a year holds
    }
    // The digits typed decide, not the value: "03" is moved to a near century, "003" stays the
    // year 3.
    if (m.capturedView(3).size() == 2) {
        year = yearNear(year, nearYear);
    }
    return QDate(year, m.capturedView(1).toInt(), m.capturedView(2).toInt());
}

QTime timeFromShown(QStringView shown) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})(?:\\s*([AP])M)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(shown.trimmed());
    if (!m.hasMatch()) {
        return QTime();
    }
    int hour = m.capturedView(1).toInt();
    const int minute = m.capturedView(2).toInt();
    const QStringView half = m.capturedView(3);
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12) {
            return QTime();
        }
        // 12 counts as 0 before the half day is added: 12 AM gives 0, 12 PM 12, 2 PM 14.
        hour = hour % 12 + (half.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0 ? 12 : 0);
    }
    return QTime(hour, minute);  // invalid past 23:59
}

// Needs a valid start, as an invalid QTime reports -1 for hour and minute.
ClockAfterStart startPlusOffset(const QTime& start, qint64 offsetSeconds) {
    return startPlusOffset(start.hour(), start.minute(), offsetSeconds);
}

}  // namespace vimbel
