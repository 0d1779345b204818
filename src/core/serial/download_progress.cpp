/*
 * Follows a download one character at a time to count its records, time it and tell what it still
 * lacks. add() keeps the byte count and times and hands each character to take(), whose stage
 * moves only forward, from header to end mark, until start() resets it. The other methods just
 * read that state, and each time passed in must come from the clock given to start().
 */
#include "serial/download_progress.h"

#include <QLocale>
#include <cctype>

namespace vimbel {

namespace {

// The characters a header mark is followed by before the records begin.
constexpr int kAfterHeaderMark = 5;

bool isDirection(char c) {
    return c == '+' || c == '-' || c == '?';
}

}  // namespace

void DownloadProgress::start(qint64 nowMs) {
    *this = DownloadProgress();
    startMs_ = nowMs;
}

void DownloadProgress::add(QByteArrayView bytes, qint64 nowMs) {
    // An empty read must not touch lastByteMs_, or it would pass for traffic and restart the quiet
    // time.
    if (bytes.isEmpty()) {
        return;
    }
    if (bytes_ == 0) {
        firstByteMs_ = nowMs;
    }
    bytes_ += bytes.size();
    lastByteMs_ = nowMs;
    for (const char c : bytes) {
        take(c);
    }
}

void DownloadProgress::take(char c) {
    // The record reader drops the line breaks before anything else.
    if (c == '\r' || c == '\n') {
        return;
    }
    switch (stage_) {
        case Stage::Header:
            if (c == '*') {
                stage_ = Stage::AfterMark;
                toSkip_ = kAfterHeaderMark;
            }
            return;
        case Stage::AfterMark:
            // The fifth character is still skipped; record text begins with the sixth. Line breaks
            // do not count towards the five.
            if (--toSkip_ == 0) {
                stage_ = Stage::Records;
            }
            return;
        case Stage::Marked:
            return;
        case Stage::Records:
            break;
    }
    if (c == '*') {
        cutAtEnd_ = !closing_ && cutRecord();
        stage_ = Stage::Marked;
        return;
    }
    const char before = last_;
    last_ = c;
    if (closing_) {
        // A line of noise between records is not the end: a direction in
        // its place after a comma means the records go on.
        if (!(isDirection(c) && before == ',')) {
            return;
        }
        // The comma before this direction went by uncounted while closing_ was set, so field_ is
        // put at 1 by hand.
        closing_ = false;
        field_ = 1;
        pieceOpen_ = false;
    }
    if (c == ',') {
        // Each of the three fields ends with a comma: "12,+,34," takes field_ through 1 and 2 back
        // to 0, and its "+" counts the record.
        field_ = (field_ + 1) % 3;
        pieceOpen_ = false;
    } else if (isDirection(c) && before == ',') {
        ++records_;
        pieceOpen_ = true;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
        closing_ = true;
        // Noted now, as field_ stands still during closing text: letters after "12,+" cut a
        // record, letters after "12,+,34," do not.
        cutAtEnd_ = cutRecord();
    } else if (c != ' ') {
        pieceOpen_ = true;
    }
}

std::optional<double> DownloadProgress::bytesPerSecond(qint64 nowMs) const {
    // A pause this long is no longer part of the transfer.
    constexpr qint64 kPauseMs = 2000;
    constexpr qint64 kShortestTimedMs = 250;
    if (bytes_ == 0) {
        return std::nullopt;
    }
    // With 4,000 bytes between 1000 and 3000 ms, asking at 3500 gives 1,600 bytes/s; asking at
    // 6000 gives 2,000, timed to the last byte.
    const qint64 until = quietMs(nowMs) < kPauseMs ? nowMs : lastByteMs_;
    const qint64 span = until - firstByteMs_;
    if (span < kShortestTimedMs) {
        return std::nullopt;
    }
    return double(bytes_) * 1000.0 / double(span);
}

std::optional<QString> DownloadProgress::missingEnd() const {
    if (bytes_ == 0 || !headerSeen() || endSeen()) {
        return std::nullopt;
    }
    return QStringLiteral(
        "the end of the survey data (neither an end mark nor closing text has arrived "
        "after the last vehicle record)");
}

std::optional<QString> DownloadProgress::missingRestOfRecord() const {
    if (bytes_ == 0 || !headerSeen() || !(endSeen() ? cutAtEnd_ : cutRecord())) {
        return std::nullopt;
    }
    return QStringLiteral(
               "the rest of the last vehicle record (it stops after %1 of "
               "its 3 fields)")
        .arg(field_);
}

QStringList DownloadProgress::missing() const {
    if (bytes_ == 0) {
        return {};
    }
    if (!headerSeen()) {
        return {QStringLiteral("the survey header (no header mark \"*\" has arrived)")};
    }
    QStringList lacking;
    for (const std::optional<QString>& part : {missingEnd(), missingRestOfRecord()}) {
        if (part) {
            lacking << *part;
        }
    }
    return lacking;
}

QString elapsedText(qint64 ms) {
    // A negative time shows as 0:00:00; 3,725,000 ms gives 1:02:05.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DownloadProgress::summary(qint64 nowMs) const {
    // A fixed locale keeps the thousands commas the same whatever the system's language.
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    QString figures =
        QStringLiteral("%1 bytes, %2 vehicle records, %3")
            .arg(c.toString(bytes_), c.toString(records_), elapsedText(elapsedMs(nowMs)));
    if (const std::optional<double> rate = bytesPerSecond(nowMs)) {
        figures += QStringLiteral(", %1 bytes/s").arg(c.toString(qRound64(*rate)));
    }
    return figures;
}

}  // namespace vimbel
