/*
 * Converts dates and times to and from fixed text patterns, and takes a shown month/day/year apart
 * by hand so that short years can be widened.
 */
#include "stored_forms.h"

#include <QList>

namespace vimbel {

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

QDate dateFromShown(QStringView shown) {
    const QList<QStringView> parts = shown.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        return QDate();
    }
    bool okMonth = false;
    bool okDay = false;
    bool okYear = false;
    const int month = parts[0].trimmed().toInt(&okMonth);
    const int day = parts[1].trimmed().toInt(&okDay);
    int year = parts[2].trimmed().toInt(&okYear);
    // A negative year is refused here, since "-5" has two characters and would otherwise become
    // 1995 below.
    if (!okMonth || !okDay || !okYear || year < 0) {
        return QDate();
    }
    // Length decides, not value: "03" becomes 2003, while "0003" stays year 3.
    if (parts[2].trimmed().size() <= 2) {
        year += 2000;
    }
    return QDate(year, month, day);
}

}  // namespace vimbel
