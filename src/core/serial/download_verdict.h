// Whether a download from the sign is whole, decided by the import's own
// readers: the end-mark filter and the record reader over the text, and the
// running count for the end of the survey data and a record cut short. So a
// download the verdict calls complete is one the import can store.
#pragma once

#include "serial/download_progress.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace vimbel {

struct DownloadVerdict {
    bool complete = false;
    // The header mark "*" came: without it what came is no survey at all.
    bool headerMark = false;
    // The sign's end of the survey data came (its end mark or closing text);
    // a complete download without it ended in a quiet line.
    bool endSeen = false;
    qint64 bytes = 0;
    qint64 records = 0;   // as the running count has them
    qint64 vehicles = 0;  // the vehicles an import would store
    QStringList missing;  // in words for the operator; empty when complete
};

// The download as it stands. lineQuiet: the line has been quiet for the
// quiet time, which stands in for an end the sign did not send when the
// records before it are whole and readable. Nothing received is no download
// and misses nothing.
DownloadVerdict judgeDownload(QByteArrayView received, const DownloadProgress& progress,
                              bool lineQuiet);

// What the report of a complete download adds when the sign sent no end
// ("no end mark came from the sign: ..."); empty otherwise.
QString noEndMarkNote(const DownloadVerdict& verdict);

}  // namespace vimbel
