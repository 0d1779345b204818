// Saved downloads that are not surveys, made from the sample survey: shared by
// the tests that hand them to the windows and to the batch program.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

namespace vimbel::testing {

// What the system says when a bad download is imported.
inline const QString kCorrupt = QStringLiteral(
    "This data file has errors and cannot be processed - download another data file to "
    "process");
inline const QString kNonDate = QStringLiteral("The survey data has a NON-date element");

inline QByteArray fixtureBytes(const char* name) {
    QFile f(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sample's header up to its header mark and the line break after it.
inline QByteArray headerOnly() {
    const QByteArray survey = fixtureBytes("survey_example.svy");
    return survey.left(survey.indexOf("*RECS:") + 8);
}

inline QByteArray binaryNoise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& c : bytes) {
        c = char(random.bounded(256));
    }
    return bytes;
}

// A sign's header and records run together on one line, and no vehicle
// direction near the end for an end mark.
inline QByteArray oneLongLine() {
    QByteArray line = headerOnly();
    line.replace("\r\n", "");
    for (int i = 0; i < 100000; ++i) {
        line += QByteArray::number(i) + ",0,035,";
    }
    return line;
}

inline QByteArray month13() {
    QByteArray survey = fixtureBytes("survey_example.svy");
    return survey.replace("03 /14", "13 /14");
}

// Offsets that jump ahead by more than a survey can and back, then run on.
inline QByteArray jumpingOffsets() {
    QByteArray survey = headerOnly() + "5,+,025,200000,-,028,900,+,030,100,?,032,\r\n";
    for (int offset = 1000; offset <= 3000; offset += 100) {
        survey += QByteArray::number(offset) + ",+,033,";
    }
    return survey + "\r\nEND OF SURVEY DATA\r\n";
}

// A download of over 200 MB: the header, a long run of lines that are no
// records, and the sample's records. Written in pieces, so the writer holds
// no copy of it; the file's size, or -1.
inline qint64 writeHugeDownload(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return -1;
    }
    file.write(headerOnly());
    const QByteArray line = "LINE NOISE FROM THE CABLE 0123456789 ABCDEFGHIJKLMNOPQRS\r\n";
    const QByteArray block = line.repeated(1024 * 1024 / line.size());
    for (int i = 0; i < 200; ++i) {
        file.write(block);
    }
    const QByteArray survey = fixtureBytes("survey_example.svy");
    file.write(survey.mid(survey.indexOf("*RECS:") + 8));
    return file.size();
}

}  // namespace vimbel::testing
