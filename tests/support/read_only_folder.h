// A folder seen read-only, as a program folder on a read-only disk or one
// the operator may not write. Root writes through any permission bits, so a
// helper process binds the folder onto itself read-only in a mount namespace
// of its own; the test reaches that view through /proc/PID/root/..., and the
// folder stays writable everywhere else. It needs unshare(1) and the right to
// mount; where either is missing, ready() is false and why() says so.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace vimbel::testing {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString& folder) {
        const QString script = QStringLiteral(
            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && echo mounted && "
            "exec sleep 100000");
        helper_.start(
            QStringLiteral("unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
             QStringLiteral("sh"), QStringLiteral("-c"), script, folder});
        if (!helper_.waitForStarted(5000)) {
            why_ = QStringLiteral("unshare could not be started");
            return;
        }
        QDeadlineTimer deadline(10000);
        while (!helper_.readAllStandardOutput().contains("mounted")) {
            if (helper_.state() == QProcess::NotRunning || deadline.hasExpired()) {
                why_ = QStringLiteral("the folder could not be mounted read-only: ") +
                       QString::fromLocal8Bit(helper_.readAllStandardError()).trimmed();
                return;
            }
            helper_.waitForReadyRead(100);
        }
        path_ = QStringLiteral("/proc/%1/root%2").arg(QString::number(helper_.processId()), folder);
    }
    ~ReadOnlyFolder() {
        helper_.kill();
        helper_.waitForFinished(5000);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ready() const { return !path_.isEmpty(); }
    QString why() const { return why_; }
    // The folder as the read-only view shows it.
    QString path() const { return path_; }

  private:
    QProcess helper_;
    QString path_;
    QString why_;
};

}  // namespace vimbel::testing
