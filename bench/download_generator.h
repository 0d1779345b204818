// Makes synthetic sign downloads of any size for benchmarks and the fuzzer's
// seed corpus: the sign's header, its records with day and night traffic, and
// the closing text, exactly as a sign would send them over the cable.
#pragma once

#include <QByteArray>
#include <QDateTime>

namespace vimbel::bench {

struct GeneratorSettings {
    qint64 vehicles = 10000;
    int days = 1;   // 1 to 30
    int hours = 0;  // when above 0, a survey of this many hours instead of days
    quint32 seed = 1;
    QDateTime start = QDateTime(QDate(2003, 6, 21), QTime(14, 5));
    int postedLimit = 35;
    int cutoff = 40;
    int alarm = 45;
    QByteArray locationCode = "40217";
};

struct GeneratedDownload {
    QByteArray text;
    qint64 vehicles = 0;
    // How many records the record reader hands out once the end-mark filter
    // has run: the records up to the third "+" before the end mark. 0 when the
    // download has too few approaching vehicles to be read.
    qint64 readableRecords = 0;
};

constexpr int kMaximumDays = 30;

// The header up to and including the header mark and the five characters
// after it, with CR LF line breaks.
QByteArray signHeaderText(const GeneratorSettings& settings);

// Throws std::invalid_argument for fewer than 4 vehicles or days outside 1 to 30.
GeneratedDownload generateDownload(const GeneratorSettings& settings);

}  // namespace vimbel::bench
