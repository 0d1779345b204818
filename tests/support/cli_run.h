// The batch program run as a real process, as an operator or a cron job runs
// it: its exit status and what it wrote to standard output and error.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vimbel::testing {

struct CliRun {
    int status = -1;  // -1 when it did not end by itself in time
    QByteArray out;
    QString err;

    QString outText() const { return QString::fromUtf8(out); }
};

// Waits for a started batch program to end and gathers what it wrote.
inline CliRun finishCli(QProcess& process, int waitMs = 120000) {
    CliRun run;
    if (process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs the batch program; with outputFile, standard output goes to that
// file, as with "> file".
inline CliRun runCli(const QStringList& arguments, const QString& outputFile = {}) {
    QProcess process;
    if (!outputFile.isEmpty()) {
        process.setStandardOutputFile(outputFile);
    }
    process.start(QStringLiteral(VIMBEL_CLI), arguments);
    return finishCli(process);
}

}  // namespace vimbel::testing
