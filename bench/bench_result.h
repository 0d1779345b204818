// What every benchmark prints: one tab-separated line per run that bench/run
// gathers into its table. Peak memory is the process's own high-water mark.
#pragma once

#include <sys/resource.h>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <stdexcept>

namespace vimbel::bench {

// A stage that cannot do its work: the benchmark says why and fails.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline qint64 peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

// The best of several runs, in milliseconds: the least disturbed one.
template <typename Step>
double bestMilliseconds(int runs, Step step) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (best < 0 || ms < best) {
            best = ms;
        }
    }
    return best;
}

// stage, records handled, best milliseconds, peak KiB.
inline void printResult(const char* stage, qint64 records, double milliseconds) {
    QTextStream(stdout) << stage << '\t' << records << '\t' << QString::number(milliseconds, 'f', 2)
                        << '\t' << peakMemoryKiB() << '\n';
}

// What follows a stage's file on its command line: "--expect RECORDS",
// "--runs N" and, for the survey stages, "--server ADDRESS", in any order.
struct StageOptions {
    qint64 expected = -1;  // records the download must hold; -1: any
    int runs = 5;
    QString server;
};

inline StageOptions readStageOptions(QStringList args) {
    StageOptions o;
    while (args.size() >= 2) {
        const QString name = args.takeFirst();
        const QString value = args.takeFirst();
        if (name == QLatin1String("--expect")) {
            o.expected = value.toLongLong();
        } else if (name == QLatin1String("--runs")) {
            o.runs = std::max(1, value.toInt());
        } else if (name == QLatin1String("--server")) {
            o.server = value;
        }
    }
    return o;
}

inline QByteArray readDownload(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vimbel::bench
