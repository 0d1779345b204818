#include "stats/text_forms.h"

#include <cmath>

namespace vimbel {

namespace {

// The value scaled by 10^places and rounded, a half away from zero. The
// rounding is judged on the decimal text of the value, so that an average
// such as 813 / 20 (stored as 40.649999...) rounds as 40.65 does.
qint64 roundDecimal(double value, int places) {
    const QString text = QString::number(std::fabs(value), 'f', 9);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    qint64 scaled = text.left(point).toLongLong();
    for (int i = 1; i <= places; ++i) {
        scaled = scaled * 10 + text.at(point + i).digitValue();
    }
    if (text.at(point + places + 1).digitValue() >= 5) {
        ++scaled;
    }
    return value < 0 ? -scaled : scaled;
}

}  // namespace

QString oneDecimal(double value) {
    const qint64 tenths = roundDecimal(value, 1);
    const qint64 whole = std::abs(tenths) / 10;
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    if (whole != 0) {
        text += QString::number(whole);
    }
    return text + QLatin1Char('.') + QString::number(std::abs(tenths) % 10);
}

QString wholeNumber(double value) {
    const qint64 whole = roundDecimal(value, 0);
    return whole == 0 ? QString() : QString::number(whole);
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString countText(qint64 value) {
    return QString::number(value);
}

QString clockTime(int hour, int minute) {
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return twoDigits(twelve) + QLatin1Char(':') + twoDigits(minute) +
           (hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString clockTime(const QTime& time) {
    return clockTime(time.hour(), time.minute());
}

QString shortDate(const QDate& date) {
    return twoDigits(date.month()) + QLatin1Char('/') + twoDigits(date.day()) + QLatin1Char('/') +
           twoDigits(date.year() % 100);
}

double leadingNumber(QStringView text) {
    QString digits;
    bool point = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            continue;
        }
        if (c.isDigit()) {
            digits += c;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            digits += c;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && digits.isEmpty()) {
            digits += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // More digits than a double holds read as infinity, not as nothing.
    return ok || std::isinf(value) ? value : 0.0;
}

}  // namespace vimbel
