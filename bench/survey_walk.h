// Walks the records of a filtered download the way the survey import does:
// the offset rule against the previous offset, numeric offsets and speeds.
// Benchmarks and the fuzzer use it until they can run the import itself.
#pragma once

#include "download_format.h"

#include <QByteArrayView>
#include <algorithm>

namespace vimbel::bench {

// The number formed by the leading digits of a piece, blanks ignored, 0 when
// there are none. Saturates far above any offset a sign can hold, so a run of
// digits from a corrupt download cannot overflow.
inline qint64 leadingNumber(QByteArrayView piece) {
    constexpr qint64 kCeiling = qint64(1) << 53;
    qint64 n = 0;
    for (const char c : piece) {
        if (c == ' ') {
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        n = std::min(kCeiling, n * 10 + (c - '0'));
    }
    return n;
}

struct WalkResult {
    qint64 records = 0;
    qint64 lastOffset = 0;
    qint64 highestSpeed = 0;
    bool readable = true;  // false when the reader refused the download
};

// An offset that jumps back, or ahead by more than 100000 seconds, is taken
// as the previous one.
inline WalkResult walkRecords(QByteArrayView filtered) {
    WalkResult result;
    try {
        RecordReader reader(filtered);
        qint64 previous = 0;
        const auto offsetRule = [&previous](QByteArrayView piece) {
            const qint64 o = leadingNumber(piece);
            return o > previous + 100000 || o < previous;
        };
        while (const auto r = reader.next(offsetRule)) {
            if (!r->offsetReplaced) {
                previous = leadingNumber(r->offset);
            }
            result.highestSpeed = std::max(result.highestSpeed, leadingNumber(r->speed));
            ++result.records;
        }
        result.lastOffset = previous;
    } catch (const DownloadFormatError&) {
        result.readable = false;
    }
    return result;
}

}  // namespace vimbel::bench
