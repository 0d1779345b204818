#include "survey/download_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vimbel {

namespace {

// Only the last stretch of the text is searched for an end mark or a
// direction character to turn into one.
constexpr qsizetype kTailLength = 200;

bool isDirection(char c) {
    return c == '?' || c == '-' || c == '+';
}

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
    const qsizetype length = text.size();
    const qsizetype tailStart = std::max<qsizetype>(0, length - kTailLength);
    int count = text.indexOf('*', tailStart) >= 0 ? 2 : 0;

    // The characters to mark are found first, reading only, so that a text
    // that runs out is left as it was without a copy kept aside for it.
    const char* c = text.constData();
    std::array<qsizetype, 4> marks{};
    int marked = 0;
    qsizetype p = length;  // 1-based position of the character last examined
    for (int step = 0; step < kTailLength && count < 4; ++step) {
        --p;
        if (p <= 0) {
            return false;
        }
        if (isDirection(c[p - 1])) {
            marks[std::size_t(marked++)] = p - 1;
            ++count;
        }
    }
    if (marked > 0) {
        char* d = text.data();
        for (int i = 0; i < marked; ++i) {
            d[marks[std::size_t(i)]] = '*';
        }
    }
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

namespace {

bool isLineBreak(const char* text, qsizetype size, qsizetype at) {
    return text[at] == '\r' && at + 1 < size && text[at + 1] == '\n';
}

// The position just past the next `count` characters from `at`, CR LF pairs
// not counted; -1 when the text runs out first.
qsizetype pastCharacters(const char* text, qsizetype size, qsizetype at, qsizetype count) {
    while (count > 0) {
        if (at >= size) {
            return -1;
        }
        if (isLineBreak(text, size, at)) {
            at += 2;
        } else {
            ++at;
            --count;
        }
    }
    return at;
}

}  // namespace

RecordReader::RecordReader(QByteArrayView download)
    : text_(download.data()), size_(download.size()) {
    locateRecords();
}

RecordReader::RecordReader(QByteArray download)
    : kept_(std::move(download)), text_(kept_.constData()), size_(kept_.size()) {
    locateRecords();
}

// The text is read as without its CR LF pairs, taken from left to right (so
// "\r\r\n" leaves its first "\r"). No "*" or "+" is part of a pair, so they
// are found where they stand; only counted characters step over the pairs.
void RecordReader::locateRecords() {
    const char* text = text_;
    const qsizetype size = size_;
    // The records start five characters after the header mark; the header
    // stays in the text, before where the reading starts.
    const auto* headerMark =
        size > 0 ? static_cast<const char*>(std::memchr(text, '*', size_t(size))) : nullptr;
    const qsizetype afterMark = headerMark != nullptr ? headerMark - text + 1 : 0;
    const qsizetype start = pastCharacters(text, size, afterMark, 5);
    if (start < 0) {
        throw DownloadFormatError("the download ends inside its header");
    }
    start_ = start;
    pos_ = start;

    // From the end mark back to the third "+": that record is the last one kept.
    const auto* endMark =
        static_cast<const char*>(std::memchr(text + start, '*', size_t(size - start)));
    if (endMark == nullptr) {
        throw DownloadFormatError("the download has no end mark after its records");
    }
    qsizetype p = endMark - text;
    for (int plusSigns = 0; plusSigns < 3;) {
        if (--p < start) {
            throw DownloadFormatError("the download has fewer than three approaching vehicles");
        }
        if (text[p] == '+') {
            ++plusSigns;
        }
    }
    const qsizetype end = pastCharacters(text, size, p + 1, 5);
    end_ = end < 0 ? size : end;
}

// The characters in [from, to) without their CR LF pairs: a view of the
// download where a pair stands only at an end, else joined up in `joined`.
QByteArrayView RecordReader::pieceAt(qsizetype from, qsizetype to, QByteArray& joined) const {
    const char* text = text_;
    while (to - from >= 2 && text[from] == '\r' && text[from + 1] == '\n') {
        from += 2;
    }
    while (to - from >= 2 && text[to - 2] == '\r' && text[to - 1] == '\n') {
        to -= 2;
    }
    bool broken = false;
    for (qsizetype i = from; i + 1 < to && !broken; ++i) {
        broken = text[i] == '\r' && text[i + 1] == '\n';
    }
    if (!broken) {
        return QByteArrayView(text + from, to - from);
    }
    joined.clear();
    for (qsizetype i = from; i < to; ++i) {
        if (text[i] == '\r' && i + 1 < to && text[i + 1] == '\n') {
            ++i;
        } else {
            joined.append(text[i]);
        }
    }
    return QByteArrayView(joined);
}

std::optional<RawRecord> RecordReader::next(const OffsetRule& offsetRule) {
    RawRecord record;
    bool haveOffset = false;
    const char* text = text_;
    const qsizetype end = end_;
    while (true) {
        // Pieces are a few characters long: a plain scan beats a call.
        qsizetype comma = pos_;
        bool carriageReturn = false;
        while (comma < end && text[comma] != ',') {
            carriageReturn = carriageReturn || text[comma] == '\r';
            ++comma;
        }
        if (comma == end) {
            pos_ = end;  // text after the last "," is not a record
            return std::nullopt;
        }
        const qsizetype from = pos_;
        pos_ = comma + 1;
        // Which joined-up piece a broken one would go into.
        QByteArray& joined = !haveOffset                  ? joinedOffset_
                             : record.direction.isEmpty() ? joinedDirection_
                                                          : joinedSpeed_;
        const QByteArrayView piece = carriageReturn ? pieceAt(from, comma, joined)
                                                    : QByteArrayView(text + from, comma - from);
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

std::optional<qint64> offsetDigits(QByteArrayView piece) {
    const qint64 value = offsetDigitsOrNone(piece);
    if (value < 0) {
        return std::nullopt;
    }
    return value;
}

RecordReader::OffsetRule SurveyOffsets::rule() const {
    return [this](QByteArrayView piece) {
        const qint64 value = std::max<qint64>(offsetDigitsOrNone(piece), 0);
        return value > previous_ + kLargestOffsetStep || value < previous_;
    };
}

}  // namespace vimbel
