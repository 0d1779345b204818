// Times what happens to a download before the import writes anything: the
// end-mark filter, the header fields and the record reader with the offset
// rule, over one download file.
//   bench_download_format FILE [--expect RECORDS] [--runs N]
#include "bench_result.h"
#include "survey/download_format.h"
#include "survey_walk.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace vimbel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: bench_download_format FILE [--expect RECORDS] [--runs N]\n";
        return 2;
    }
    const QByteArray download = bench::readDownload(args.takeFirst());
    const bench::StageOptions options = bench::readStageOptions(args);
    const qint64 expected = options.expected;
    const int runs = options.runs;
    if (download.isEmpty()) {
        err << "bench_download_format: cannot read the download\n";
        return 1;
    }

    bench::WalkResult walked;
    SignHeader header;
    const double ms = bench::bestMilliseconds(runs, [&] {
        QByteArray text = download;  // the filter changes the download in place
        if (!endMarkFilter(text)) {
            walked = {};
            walked.readable = false;
            return;
        }
        header = readSignHeader(text);
        walked = bench::walkRecords(text);
    });
    // A benchmark that read the wrong number of records measured nothing.
    if (!walked.readable || header.locationCode.isEmpty() ||
        (expected >= 0 && walked.records != expected)) {
        err << "bench_download_format: read " << walked.records << " records, expected " << expected
            << "\n";
        return 1;
    }
    bench::printResult("filter+header+reader", walked.records, ms);
    return 0;
}
