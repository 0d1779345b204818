// Walks the records of a filtered download the way the survey import does,
// with the import's own offset rule (SurveyOffsets), without a database.
// Benchmarks time it; the fuzzer checks the import's vehicle count with it.
#pragma once

#include "survey/download_format.h"

#include <QByteArrayView>

namespace vimbel::bench {

struct WalkResult {
    qint64 records = 0;
    qint64 lastOffset = 0;
    // False when the reader refused the download or an offset held no
    // number, as the import refuses them.
    bool readable = true;
};

inline WalkResult walkRecords(QByteArrayView filtered) {
    WalkResult result;
    try {
        RecordReader reader(filtered);
        SurveyOffsets offsets;
        const RecordReader::OffsetRule rule = offsets.rule();
        while (const auto r = reader.next(rule)) {
            if (!offsets.take(*r)) {
                result.readable = false;
                break;
            }
            ++result.records;
        }
        result.lastOffset = offsets.previous();
    } catch (const DownloadFormatError&) {
        result.readable = false;
    }
    return result;
}

}  // namespace vimbel::bench
