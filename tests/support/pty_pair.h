// Two linked pseudo-terminals made by socat, for tests that drive the real
// serial port code: the program opens portEnd(), the test plays the sign at
// signEnd().
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace vimbel::testing {

class PtyPair {
  public:
    PtyPair() {
        socat_.start(QStringLiteral("socat"),
                     {QStringLiteral("-d"), QStringLiteral("-d"), end(portEnd()), end(signEnd())});
    }
    ~PtyPair() {
        socat_.terminate();
        socat_.waitForFinished(5000);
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
    QString portEnd() const { return dir_.filePath(QStringLiteral("port")); }
    QString signEnd() const { return dir_.filePath(QStringLiteral("sign")); }

  private:
    static QString end(const QString& link) {
        return QStringLiteral("pty,raw,echo=0,link=") + link;
    }
    QTemporaryDir dir_;
    QProcess socat_;
};

}  // namespace vimbel::testing
