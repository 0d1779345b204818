// A mount that only one helper process sees: the process enters a mount
// namespace of its own, runs the mount script on a folder, says "mounted"
// and then waits until it is killed. The test reaches what it mounted
// through that process's view of the file tree (/proc/PID/root/...), and
// nothing else on the machine sees it. It needs unshare(1) and the right to
// mount (root); where either is missing, ready() is false and why() says so.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace vimbel::testing {

class PrivateMount {
  public:
    // script runs under sh -c with the folder as $0; failing names what
    // could not be done, for why().
    PrivateMount(const QString& script, const QString& folder, const QString& failing) {
        helper_.start(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                       QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                       script + QStringLiteral(" && echo mounted && exec sleep 100000"), folder});
        if (!helper_.waitForStarted(5000)) {
            why_ = QStringLiteral("unshare could not be started");
            return;
        }
        QDeadlineTimer deadline(10000);
        while (!helper_.readAllStandardOutput().contains("mounted")) {
            if (helper_.state() == QProcess::NotRunning || deadline.hasExpired()) {
                why_ = failing + QStringLiteral(": ") +
                       QString::fromLocal8Bit(helper_.readAllStandardError()).trimmed();
                return;
            }
            helper_.waitForReadyRead(100);
        }
        path_ = QStringLiteral("/proc/%1/root%2").arg(QString::number(helper_.processId()), folder);
    }
    ~PrivateMount() {
        helper_.kill();
        helper_.waitForFinished(5000);
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool ready() const { return !path_.isEmpty(); }
    QString why() const { return why_; }
    // The folder as the helper process sees it.
    QString path() const { return path_; }

  private:
    QProcess helper_;
    QString path_;
    QString why_;
};

}  // namespace vimbel::testing
