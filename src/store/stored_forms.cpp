#include "stored_forms.h"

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

}  // namespace vimbel
