/*
 * Turns the raw text of a download into header fields and vehicle records. endMarkFilter rewrites
 * characters near the end as '*', the mark by which RecordReader finds where the records begin and
 * stop. next() hands out one record per call and asks an offset rule whether to replace its
 * offset. SurveyOffsets bases that rule on the last offset taken, so take() has to follow each
 * next().
 */
#include "download_format.h"

#include <algorithm>

namespace vimbel {

namespace {

// Only the last stretch of the text is searched for an end mark or a
// direction character to turn into one.
constexpr qsizetype kTailLength = 200;

bool isDirection(char c) {
    return c == '?' || c == '-' || c == '+';
}

// Digits beyond this are of no use to an offset rule; they only overflow.
constexpr qint64 kOffsetCeiling = qint64(1) << 50;

// The characters at 1-based positions [position, position + width), or as
// many of them as the text holds.
QString field(QByteArrayView text, qsizetype position, qsizetype width) {
    const qsizetype from = position - 1;
    if (from >= text.size()) {
        return QString();
    }
    return QString::fromLatin1(text.sliced(from, std::min(width, text.size() - from)));
}

}  // namespace

bool endMarkFilter(QByteArray& text) {
    // The work is done on a copy, so a false return leaves the caller's text as it was.
    QByteArray filtered = text;
    const qsizetype length = filtered.size();
    const qsizetype tailStart = std::max<qsizetype>(0, length - kTailLength);
    // A '*' already in the tail counts as two, so at most two direction characters are replaced
    // instead of four.
    int count = filtered.indexOf('*', tailStart) >= 0 ? 2 : 0;

    qsizetype p = length;  // 1-based position of the character last examined
    for (int step = 0; step < kTailLength && count < 4; ++step) {
        --p;
        if (p <= 0) {
            return false;
        }
        char& c = filtered[p - 1];
        if (isDirection(c)) {
            c = '*';
            ++count;
        }
    }
    text = std::move(filtered);
    return true;
}

SignHeader readSignHeader(QByteArrayView text) {
    SignHeader h;
    h.locationCode = field(text, 11, 5);
    h.month = field(text, 30, 2);
    h.day = field(text, 34, 2);
    h.year = field(text, 38, 2);
    h.hour = field(text, 54, 2);
    h.minute = field(text, 58, 2);
    h.postedSpeed = field(text, 78, 3);
    h.blink = field(text, 96, 3);
    h.cutoff = field(text, 111, 3);
    h.alarm = field(text, 128, 3);
    h.delay = field(text, 148, 3);
    return h;
}

QString SignHeader::startDate() const {
    return month + QLatin1Char('/') + day + QStringLiteral("/20") + year;
}

QString SignHeader::startTime() const {
    return hour + QLatin1Char(':') + minute;
}

QString batchNumber(const QString& batchDate, const QString& trailerLetter) {
    return batchDate + QLatin1Char('-') + trailerLetter;
}

RecordReader::RecordReader(QByteArrayView download) {
    text_ = download.toByteArray();
    // Line breaks go first, because the positions counted below do not allow for them.
    text_.replace("\r\n", "");

    const qsizetype headerMark = text_.indexOf('*') + 1;  // 1-based, 0 when none
    // Covers the mark and the five characters after it: with '*' at index 10, headerMark is 11 and
    // indexes 0 to 15 are removed.
    const qsizetype start = headerMark + 5;
    if (text_.size() < start) {
        throw DownloadFormatError("the download ends inside its header");
    }
    text_.remove(0, start);

    // From the end mark back to the third "+": that record is the last one kept.
    const qsizetype endMark = text_.indexOf('*');
    if (endMark < 0) {
        throw DownloadFormatError("the download has no end mark after its records");
    }
    qsizetype p = endMark;
    for (int plusSigns = 0; plusSigns < 3;) {
        if (--p < 0) {
            throw DownloadFormatError("the download has fewer than three approaching vehicles");
        }
        if (text_[p] == '+') {
            ++plusSigns;
        }
    }
    // Keeps the "+" and up to five characters after it: "+,045,1200" ends as "+,045,", with the
    // closing comma that next() needs.
    text_.truncate(std::min(text_.size(), p + 1 + 5));
}

// Pieces between commas fill offset, direction and speed in turn. An empty piece is passed over,
// unless the rule claims it as an offset: "1200,+,,045," yields "1200", "+" and "045" when nothing
// is replaced.
std::optional<RawRecord> RecordReader::next(const OffsetRule& offsetRule) {
    RawRecord record;
    bool haveOffset = false;
    while (true) {
        const qsizetype comma = text_.indexOf(',', pos_);
        if (comma < 0) {
            pos_ = text_.size();  // text after the last "," is not a record
            return std::nullopt;
        }
        const QByteArrayView piece = QByteArrayView(text_).sliced(pos_, comma - pos_);
        pos_ = comma + 1;
        if (!haveOffset) {
            if (offsetRule && offsetRule(piece)) {
                record.offsetReplaced = true;
                haveOffset = true;
            } else {
                record.offset = piece;
                haveOffset = !piece.isEmpty();
            }
        } else if (record.direction.isEmpty()) {
            record.direction = piece;
        } else {
            record.speed = piece;
            if (!piece.isEmpty()) {
                return record;
            }
        }
    }
}

// Blanks are skipped even between digits, and the first other character ends the number: "12 3x4"
// gives 123. Without a digit the result is nullopt, not 0.
std::optional<qint64> offsetDigits(QByteArrayView piece) {
    std::optional<qint64> value;
    for (const char c : piece) {
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        // Capping at each digit keeps the next multiplication by ten within 64 bits.
        value = std::min(value.value_or(0) * 10 + (c - '0'), kOffsetCeiling);
    }
    return value;
}

// The lambda reads previous_ through this when called, so it must not outlive the object. After
// 500, an offset of 480 is replaced, and so is a piece without digits, which counts as 0.
RecordReader::OffsetRule SurveyOffsets::rule() const {
    return [this](QByteArrayView piece) {
        const qint64 value = offsetDigits(piece).value_or(0);
        return value > previous_ + kLargestOffsetStep || value < previous_;
    };
}

// A replaced offset repeats the previous one; an unreadable one leaves previous_ untouched.
std::optional<qint64> SurveyOffsets::take(const RawRecord& record) {
    if (!record.offsetReplaced) {
        const std::optional<qint64> digits = offsetDigits(record.offset);
        if (!digits) {
            return std::nullopt;
        }
        previous_ = *digits;
    }
    return previous_;
}

}  // namespace vimbel
