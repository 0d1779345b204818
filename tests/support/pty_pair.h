// Two linked pseudo-terminals made by socat, for tests that drive the real
// serial port code: the program opens portEnd(), the test plays the sign at
// signEnd().
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

namespace vimbel::testing {

class PtyPair {
  public:
    PtyPair() {
        socat_.start(QStringLiteral("socat"),
                     {QStringLiteral("-d"), QStringLiteral("-d"), end(portEnd()), end(signEnd())});
    }
    ~PtyPair() {
        if (socat_.state() != QProcess::NotRunning) {
            hangUp();
        }
    }
    bool ready() {
        if (!socat_.waitForStarted(5000)) {
            return false;
        }
        QDeadlineTimer deadline(10000);
        while (!(QFile::exists(portEnd()) && QFile::exists(signEnd()))) {
            if (deadline.hasExpired() || socat_.state() == QProcess::NotRunning) {
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }
    // The sign's end closes: socat ends, which hangs up the program's end.
    bool hangUp() {
        socat_.terminate();
        return socat_.waitForFinished(5000);
    }
    QString portEnd() const { return dir_.filePath(QStringLiteral("port")); }
    QString signEnd() const { return dir_.filePath(QStringLiteral("sign")); }

  private:
    static QString end(const QString& link) {
        return QStringLiteral("pty,raw,echo=0,link=") + link;
    }
    QTemporaryDir dir_;
    QProcess socat_;
};

// Lets the event loop run for about ms milliseconds and returns how much of
// that time the process spent on a processor (1.0: one core kept busy).
inline double processorShareWhileWaiting(int ms) {
    const auto now = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double cpu = now(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = now(CLOCK_MONOTONIC);
    QTest::qWait(ms);
    return (now(CLOCK_PROCESS_CPUTIME_ID) - cpu) / (now(CLOCK_MONOTONIC) - wall);
}

}  // namespace vimbel::testing
