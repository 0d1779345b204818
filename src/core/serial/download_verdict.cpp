#include "serial/download_verdict.h"

#include "survey/download_format.h"
#include "survey/import.h"

#include <QByteArray>

namespace vimbel {

DownloadVerdict judgeDownload(QByteArrayView received, const DownloadProgress& progress,
                              bool lineQuiet) {
    DownloadVerdict verdict;
    verdict.endSeen = progress.endSeen();
    verdict.bytes = progress.bytes();
    verdict.records = progress.records();
    if (received.isEmpty()) {
        return verdict;
    }
    verdict.headerMark = hasSurveyHeader(received);
    if (!verdict.headerMark) {
        verdict.missing << QStringLiteral("the survey header (no header mark \"*\" has arrived)");
        return verdict;
    }
    const std::optional<QString> end = progress.missingEnd();
    if (end) {
        verdict.missing << *end;
    }
    if (std::optional<QString> cut = progress.missingRestOfRecord()) {
        verdict.missing << *cut;
    }
    // The filter marks a copy: the download itself stays as the sign sent it.
    QByteArray marked = received.toByteArray();
    RecordCheck check;
    if (!endMarkFilter(marked)) {
        check.problem = QStringLiteral("the download is too short to mark the end of its records");
    } else {
        check = checkVehicleRecords(marked);
    }
    verdict.vehicles = check.vehicles;
    if (!check.problem.isEmpty()) {
        verdict.missing
            << QStringLiteral("vehicle records the import can read (%1)").arg(check.problem);
    }
    // A quiet line after whole records the import can read stands in for an
    // end the sign did not send; short of them, the end is missing too.
    if (end && lineQuiet && verdict.missing.size() == 1) {
        verdict.missing.clear();
    }
    verdict.complete = verdict.missing.isEmpty();
    return verdict;
}

QString noEndMarkNote(const DownloadVerdict& verdict) {
    if (!verdict.complete || verdict.endSeen) {
        return {};
    }
    return QStringLiteral(
        "no end mark came from the sign: the line fell quiet after whole vehicle records");
}

}  // namespace vimbel
