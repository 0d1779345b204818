// What a cable picks up when no sign is sending: random bytes, the same
// ones for the same seed, so a test of a download that is no download can
// be run again byte for byte.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace vimbel::testing {

// headerMarks false: without a "*" among them, so not even a survey header
// can be read into them.
inline QByteArray lineNoise(qsizetype size, quint32 seed, bool headerMarks = true) {
    QRandomGenerator random(seed);
    QByteArray noise(size, Qt::Uninitialized);
    for (char& c : noise) {
        c = char(random.bounded(256));
        if (!headerMarks && c == '*') {
            c = '#';
        }
    }
    return noise;
}

}  // namespace vimbel::testing
