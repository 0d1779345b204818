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

RecordReader::RecordReader(QByteArrayView download) {
    // The text without its CR LF pairs, taken from left to right (so "\r\r\n"
    // leaves its first "\r"), copied a line at a time.
    text_.resize(download.size());
    char* out = text_.data();
    qsizetype kept = 0;
    const char* in = download.data();
    const qsizetype size = download.size();
    qsizetype from = 0;
    while (from < size) {
        const auto* cr =
            static_cast<const char*>(std::memchr(in + from, '\r', size_t(size - from)));
        const qsizetype stop = cr != nullptr ? cr - in : size;
        std::memcpy(out + kept, in + from, size_t(stop - from));
        kept += stop - from;
        if (stop == size) {
            break;
        }
        if (stop + 1 < size && in[stop + 1] == '\n') {
            from = stop + 2;
        } else {
            out[kept++] = '\r';
            from = stop + 1;
        }
    }
    text_.truncate(kept);

    // The records start five characters after the header mark; the header
    // stays in the text, before where the reading starts.
    const qsizetype headerMark = text_.indexOf('*') + 1;  // 1-based, 0 when none
    const qsizetype start = headerMark + 5;
    if (text_.size() < start) {
        throw DownloadFormatError("the download ends inside its header");
    }
    pos_ = start;

    // From the end mark back to the third "+": that record is the last one kept.
    const qsizetype endMark = text_.indexOf('*', start);
    if (endMark < 0) {
        throw DownloadFormatError("the download has no end mark after its records");
    }
    qsizetype p = endMark;
    for (int plusSigns = 0; plusSigns < 3;) {
        if (--p < start) {
            throw DownloadFormatError("the download has fewer than three approaching vehicles");
        }
        if (text_[p] == '+') {
            ++plusSigns;
        }
    }
    text_.truncate(std::min(text_.size(), p + 1 + 5));
}

std::optional<RawRecord> RecordReader::next(const OffsetRule& offsetRule) {
    RawRecord record;
    bool haveOffset = false;
    const char* text = text_.constData();
    const qsizetype size = text_.size();
    while (true) {
        // Pieces are a few characters long: a plain scan beats a call.
        qsizetype comma = pos_;
        while (comma < size && text[comma] != ',') {
            ++comma;
        }
        if (comma == size) {
            pos_ = size;  // text after the last "," is not a record
            return std::nullopt;
        }
        const QByteArrayView piece(text + pos_, comma - pos_);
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
