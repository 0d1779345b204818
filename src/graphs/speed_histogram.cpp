/*
 * Counts a batch's vehicles at each speed for the histogram, letting the database do the grouping,
 * and reads the number at the front of a text.
 */
#include "speed_histogram.h"

namespace vimbel {

namespace {
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
}  // namespace

SpeedHistogram speedHistogram(const Database& db, const QString& batchNumber) {
    Statement q(db, QStringLiteral("SELECT Speed, COUNT(*) AS NumCount FROM Veh_Data "
                                   "WHERE Batch_Number = ?1 GROUP BY Speed ORDER BY Speed"));
    q.bind(1, batchNumber);
    SpeedHistogram histogram;
    while (q.step()) {
        // Counted before the type check, so it can exceed the number of rows kept: speeds 30, 31
        // and NULL give three result rows and two histogram rows.
        ++histogram.resultRows;
        // A vehicle stored without a whole-number speed has no place on the
        // speed axis; it is left out and the rest is drawn.
        const QVariant speed = q.value(QStringLiteral("Speed"));
        if (speed.typeId() != QMetaType::LongLong) {
            continue;
        }
        histogram.rows.push_back({int(speed.toLongLong()), q.integer(QStringLiteral("NumCount"))});
    }
    return histogram;
}

// Reads as far as the text makes a plain decimal number: " -12.5 mph" gives -12.5, ".5" gives 0.5,
// and "1e3" gives 1 because exponents are not followed. A text with no number at its front gives
// 0, the same as a written zero.
double leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    bool digits = false;
    while (i < text.size() && isAsciiDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits) {
        return 0;
    }
    bool ok = false;
    const double number = text.mid(start, i - start).toDouble(&ok);
    return ok ? number : 0;
}

QString emptyHistogramMessage() {
    return QStringLiteral(
        "The Database is empty OR you have to select a SURVEY on the second tab.");
}

}  // namespace vimbel
