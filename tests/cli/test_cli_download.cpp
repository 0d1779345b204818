// vimbel-cli download and ports, run as real processes on one end of a
// pseudo-terminal pair while the test plays the sign on the other: the bytes
// reach the file as they arrive, whatever ends the program.
#include "../ui/app_folder.h"
#include "cli_run.h"
#include "file_bytes.h"
#include "line_noise.h"
#include "pty_pair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using vimbel::testing::PtyPair;

namespace {

// A fixture that cannot be opened comes back empty rather than failing here, so it shows up only
// in the checks of the test that asked for it.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Run = vimbel::testing::CliRun;

// Runs the program to its end before returning, so it suits only tests in which the sign sends
// nothing. Tests that play the sign start a QProcess and write while it runs.
Run runCli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

// The sign: paced pieces, as a sign at 9600 baud sends them.
void sendPaced(QFile& sign, const QByteArray& bytes) {
    // The last piece is cut to what is left, since sliced() must stay inside the array: 150 bytes
    // go out as 64, 64 and 22.
    for (qsizetype at = 0; at < bytes.size(); at += 64) {
        sign.write(bytes.sliced(at, std::min<qsizetype>(64, bytes.size() - at)));
        // The wait runs the event loop, so QProcess can collect the program's output while the
        // bytes are still going out.
        QTest::qWait(20);
    }
}

}  // namespace

class CliDownloadTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before every test and every data row. The path in out_ is the same each time, so a file
    // left by the last test has to go: the program refuses a file that exists, and startDownload()
    // takes the file's appearance to mean that the port is open.
    void init() {
        pty_ = std::make_unique<PtyPair>();
        QVERIFY(pty_->ready());
        out_ = folder_.filePath(QStringLiteral("june3.svy"));
        QFile::remove(out_);
    }
    void cleanup() { pty_.reset(); }

    // The whole download, ended by the end of the survey data and a quiet
    // line: exactly the bytes sent, and imported as the same survey as the
    // file the windows would save.
    void downloadWritesExactlyTheBytesSent() {
        QProcess cli;
        // The timeout is longer than the 30 seconds waited below, so a program that ended only at
        // its timeout, and not on the quiet line, fails the test.
        startDownload(cli, {QStringLiteral("--quiet-seconds"), QStringLiteral("0.5"),
                            QStringLiteral("--timeout"), QStringLiteral("60")});
        // The literal is split because a hex escape takes every hex digit after it, and the C
        // would otherwise become part of it. The lone byte B0 is not valid UTF-8, so a download
        // passed through a text decoder would not compare equal. The line follows the whole
        // survey, so bytes after the end of the data must be kept as well.
        const QByteArray survey = fixture("survey_small.svy") +
                                  "Temp 21\xB0"
                                  "C\r\n";
        sendPaced(*sign_, survey);
        QVERIFY(cli.waitForFinished(30000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(vimbel::testing::bytesOf(out_), survey);
        // The count covers the added temperature line too, and is expected in plain digits,
        // whereas the progress lines may group theirs with commas.
        QVERIFY2(err.contains(QStringLiteral("download complete: %1 bytes, 16 vehicle records")
                                  .arg(survey.size())),
                 qPrintable(err));

        vimbel::testing::AppFolder app;
        // The list ends with an option still lacking its value. Each import appends its own, A or
        // B, so the same survey goes into one database under two trailers.
        const QStringList fields = {QStringLiteral("--db"),        app.databasePath(),
                                    QStringLiteral("--location"),  QStringLiteral("Elm Street"),
                                    QStringLiteral("--direction"), QStringLiteral("North"),
                                    QStringLiteral("--zone"),      QStringLiteral("School"),
                                    QStringLiteral("--trailer")};
        const Run downloaded = runCli(QStringList{QStringLiteral("import"), out_} + fields +
                                      QStringList{QStringLiteral("A")});
        QCOMPARE(downloaded.status, 0);
        const QString saved = folder_.filePath(QStringLiteral("saved.svy"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(survey + "\r\n");  // as the raw-file dialog saves it
        // Closed before the import starts, because QFile may still hold written bytes in its
        // buffer and another process would read a short file.
        file.close();
        const Run windows = runCli(QStringList{QStringLiteral("import"), saved} + fields +
                                   QStringList{QStringLiteral("B")});
        QCOMPARE(windows.status, 0);
        // The two runs differ in file name, trailer and the final line break, so equal output
        // means that none of these changes what the import reports. The check after it rules out
        // two outputs that agree by saying nothing useful.
        QCOMPARE(downloaded.out, windows.out);
        QVERIFY2(downloaded.out.contains("records added"), downloaded.out.constData());
    }

    // "--out -": the bytes on standard output as they come, progress and the
    // end on standard error, and the file that kept them meanwhile gone.
    void downloadToStandardOutput() {
        QTemporaryDir scratch;
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A temporary folder used by this one process, so whether it is empty tells whether the
        // program's working file exists.
        environment.insert(QStringLiteral("TMPDIR"), scratch.path());
        cli.setProcessEnvironment(environment);
        // startDownload() does not fit here: it waits for out_ to appear, and with "-" the program
        // is given no such file name.
        cli.start(QStringLiteral(VIMBEL_CLI),
                  {QStringLiteral("download"), QStringLiteral("--port"), pty_->portEnd(),
                   QStringLiteral("--out"), QStringLiteral("-"), QStringLiteral("--quiet-seconds"),
                   QStringLiteral("0.5"), QStringLiteral("--timeout"), QStringLiteral("60")});
        QVERIFY(cli.waitForStarted(10000));
        // The port is open once the file that keeps the bytes is there.
        QTRY_VERIFY(!QDir(scratch.path()).isEmpty());
        sign_ = std::make_unique<QFile>(pty_->signEnd());
        QVERIFY(sign_->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray survey = fixture("survey_small.svy");
        const QByteArray half = survey.first(survey.size() / 2);
        sendPaced(*sign_, half);
        // Passed on before the download ends.
        QByteArray out;
        // The macro evaluates its expression again at each try, and each read returns only what is
        // new, so the pieces add up in out. It cannot run past the half, as nothing more has been
        // sent yet.
        QTRY_COMPARE((out += cli.readAllStandardOutput()), half);
        sendPaced(*sign_, survey.sliced(half.size()));
        QVERIFY(cli.waitForFinished(30000));
        out += cli.readAllStandardOutput();
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(out, survey);
        QVERIFY2(err.contains(QStringLiteral("; written to standard output")), qPrintable(err));
        QVERIFY(QDir(scratch.path()).isEmpty());
    }

    // Killed outright half-way, or stopped with Ctrl-C: every byte that came
    // is in the file; Ctrl-C also names what is missing.
    void stoppedHalfWayKeepsEveryByte_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("Ctrl-C") << int(SIGINT);
    }
    void stoppedHalfWayKeepsEveryByte() {
        QFETCH(int, signal);
        QProcess cli;
        startDownload(cli, {});
        const QByteArray survey = fixture("survey_small.svy");
        const QByteArray half = survey.first(survey.size() / 2);
        sendPaced(*sign_, half);
        // Waits until the whole half is on disk before the signal goes out. A program that held
        // bytes back in memory would fail here, and the same comparison after the signal shows
        // that stopping took nothing away.
        QTRY_COMPARE(vimbel::testing::bytesOf(out_), half);
        // processId() is 0 for a process that has ended, and kill() with 0 signals the test's own
        // process group, so the program must be known to run first.
        QCOMPARE(cli.state(), QProcess::Running);
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(vimbel::testing::bytesOf(out_), half);
        // SIGKILL cannot be caught, so only Ctrl-C leaves an exit code and a last message to
        // check. NormalExit means the program handled the signal and returned 2 by itself; death
        // by the signal would be reported as CrashExit.
        if (signal == SIGINT) {
            QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
            QCOMPARE(cli.exitCode(), 2);
            const QString err = QString::fromUtf8(cli.readAllStandardError());
            QVERIFY2(err.contains(QStringLiteral("stopped by Ctrl-C")), qPrintable(err));
            QVERIFY2(err.contains(QStringLiteral("Missing: the end of the survey data")),
                     qPrintable(err));
        }
    }

    // What the line brings decides the verdict, by the import's own readers:
    // noise is no download whatever the quiet; whole records the import can
    // read are complete once the line is quiet, with the sign's end mark or
    // without it; a record cut short is not.
    void verdictIsWhatTheImportCanRead_data() {
        QTest::addColumn<QByteArray>("sent");
        // Rows that can never be complete have to sit out their whole timeout, so they get 4
        // seconds. Complete rows get 60, which the quiet line must beat.
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("notSaid");
        const QByteArray small = fixture("survey_small.svy");
        const QStringList complete = {QStringLiteral("download complete")};
        QTest::newRow("line noise") << vimbel::testing::lineNoise(50000, 17) << "4" << 2
                                    << QStringList{"Missing: vehicle records the import can read (",
                                                   "still waiting, Ctrl-C to stop", "is kept in"}
                                    << complete;
        // With no header mark the header itself is named as missing, while the noise in the row
        // before gets as far as the vehicle records.
        QTest::newRow("line noise without a header mark")
            << vimbel::testing::lineNoise(50000, 17, false) << "4" << 2
            << QStringList{"Missing: the survey header"} << complete;
        const QByteArray noEnd = fixture("survey_no_end_mark.svy");
        QTest::newRow("records without an end mark")
            << noEnd << "60" << 0
            << QStringList{QStringLiteral("download complete: %1 bytes, 16 vehicle records")
                               .arg(noEnd.size()),
                           "no end mark came from the sign"}
            << QStringList{"warning"};
        QTest::newRow("whole download")
            << small << "60" << 0 << complete << QStringList{"no end mark", "warning"};
        QTest::newRow("stops inside a record")
            << small.first(small.indexOf("610,+,") + 6) << "4" << 2
            << QStringList{"Missing: the end of the survey data",
                           "the rest of the last vehicle record (it stops after 2 of its 3 "
                           "fields)"}
            << complete;
    }
    void verdictIsWhatTheImportCanRead() {
        QFETCH(QByteArray, sent);
        QFETCH(QString, timeout);
        QFETCH(int, status);
        QFETCH(QStringList, said);
        QFETCH(QStringList, notSaid);
        QProcess cli;
        startDownload(cli, {QStringLiteral("--quiet-seconds"), QStringLiteral("0.5"),
                            QStringLiteral("--timeout"), timeout});
        // Larger pieces than sendPaced() uses: 50000 bytes of noise take 25 pieces and about half
        // a second, where 64-byte pieces would take 782 and over 15 seconds, far beyond the
        // 4-second timeout.
        for (qsizetype at = 0; at < sent.size(); at += 2000) {
            sign_->write(sent.sliced(at, std::min<qsizetype>(2000, sent.size() - at)));
            QTest::qWait(20);
        }
        // A download the quiet completes ends long before its timeout.
        const Run run = vimbel::testing::finishCli(cli, 30000);
        QCOMPARE(run.status, status);
        // Checked for every row, because a download judged incomplete must still leave all its
        // bytes in the file.
        QCOMPARE(vimbel::testing::bytesOf(out_), sent);
        for (const QString& words : said) {
            QVERIFY2(run.err.contains(words), qPrintable(words + u'\n' + run.err));
        }
        for (const QString& words : notSaid) {
            QVERIFY2(!run.err.contains(words), qPrintable(words + u'\n' + run.err));
        }
    }

    // Bytes paced at about a thousand a second, as a sign at 9600 baud
    // sends them: every progress line tells a rate, and one near what was
    // sent (within a wide margin: the test's own pacing is not exact).
    void progressLinesTellTheRealRate() {
        QProcess cli;
        startDownload(cli, {QStringLiteral("--quiet-seconds"), QStringLiteral("0.5"),
                            QStringLiteral("--timeout"), QStringLiteral("60")});
        const QByteArray small = fixture("survey_no_end_mark.svy");
        // Keeps the fixture up to its records mark, six characters long, and the two bytes after
        // it; the records are made up below.
        QByteArray sent = small.first(small.indexOf("*RECS:") + 8);
        // Vehicle 1 adds "7,+,031," and vehicle 4 adds "28,+,034," with a line break, as every
        // fourth one does. At least 3500 bytes make 70 or more pieces of 50 ms each, time enough
        // for the two progress lines required at the end.
        for (int vehicle = 1; sent.size() < 3500; ++vehicle) {
            sent += QByteArray::number(vehicle * 7) + ",+,0" +
                    QByteArray::number(30 + vehicle % 9) + (vehicle % 4 == 0 ? ",\r\n" : ",");
        }
        sent += "\r\nEND OF SURVEY DATA\r\n";
        QElapsedTimer sending;
        sending.start();
        for (qsizetype at = 0; at < sent.size(); at += 50) {
            sign_->write(sent.sliced(at, std::min<qsizetype>(50, sent.size() - at)));
            QTest::qWait(50);
        }
        // Measured, not assumed, because waits overrun, and taken before the quiet time starts.
        // For example, 3522 bytes in 3600 ms give about 978 bytes/s, so rates between about 326
        // and 2935 pass.
        const double sentRate = double(sent.size()) * 1000.0 / double(sending.elapsed());
        const Run run = vimbel::testing::finishCli(cli, 30000);
        QCOMPARE(run.status, 0);
        // The rate is optional in the pattern on purpose: a progress line without one still
        // matches and then fails the check on group 2, instead of being skipped as some other
        // message.
        static const QRegularExpression figures(
            QStringLiteral("^vimbel-cli: [\\d,]+ bytes, [\\d,]+ vehicle records, \\d+:\\d\\d:\\d\\d"
                           "(, ([\\d,]+) bytes/s)?$"));
        int lines = 0;
        for (const QString& line : run.err.split(u'\n')) {
            const QRegularExpressionMatch match = figures.match(line);
            if (!match.hasMatch()) {
                continue;
            }
            ++lines;
            QVERIFY2(match.hasCaptured(2), qPrintable(line));
            const double rate = match.captured(2).remove(u',').toDouble();
            QVERIFY2(rate > sentRate / 3 && rate < sentRate * 3,
                     qPrintable(line + QStringLiteral(" (sent at %1 bytes/s)").arg(sentRate)));
        }
        // Without this, output holding no progress line at all would pass, since the loop would
        // have checked nothing.
        QVERIFY2(lines >= 2, qPrintable(run.err));
    }

    void portThatIsNotThereNamesDeviceAndReason() {
        const Run run =
            runCli({QStringLiteral("download"), QStringLiteral("--port"),
                    QStringLiteral("/dev/no-such-serial-port-cli"), QStringLiteral("--out"), out_});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(
                     QStringLiteral("/dev/no-such-serial-port-cli: No such file or directory")),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(out_));
    }

    void fileThatExistsIsNeverWrittenOver() {
        QFile file(out_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier download");
        file.close();
        const Run run = runCli({QStringLiteral("download"), QStringLiteral("--port"),
                                pty_->portEnd(), QStringLiteral("--out"), out_});
        // A refused file name gives status 1; a port that is not there, a timeout and Ctrl-C give
        // 2.
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("already exists")), qPrintable(run.err));
        QCOMPARE(vimbel::testing::bytesOf(out_), QByteArray("an earlier download"));
    }

    // The program creates its file before the first byte comes, as startDownload() relies on, so
    // after a timeout with nothing received it has to remove the empty file again.
    void timeoutWithNothingLeavesNoFile() {
        const Run run = runCli({QStringLiteral("download"), QStringLiteral("--port"),
                                pty_->portEnd(), QStringLiteral("--out"), out_,
                                QStringLiteral("--timeout"), QStringLiteral("0.3")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("nothing came from the sign")),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(out_));
    }

    // The ports differ from machine to machine, so the test asks only for success and some text.
    void portsAreListed() {
        const Run run = runCli({QStringLiteral("ports")});
        QCOMPARE(run.status, 0);
        QVERIFY(!run.outText().isEmpty());
    }

  private:
    // Returns with the program running and the sign's end open, so the caller can send at once. It
    // needs out_ not to exist beforehand, which init() sees to.
    void startDownload(QProcess& cli, const QStringList& more) {
        cli.start(QStringLiteral(VIMBEL_CLI),
                  QStringList{QStringLiteral("download"), QStringLiteral("--port"), pty_->portEnd(),
                              QStringLiteral("--out"), out_} +
                      more);
        QVERIFY(cli.waitForStarted(10000));
        // The port is open once the program says it waits for the sign.
        QTRY_VERIFY(QFile::exists(out_));
        sign_ = std::make_unique<QFile>(pty_->signEnd());
        // Unbuffered, so each write reaches the line at once; QFile would otherwise gather small
        // pieces and undo the pacing.
        QVERIFY(sign_->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    }

    // One folder for the whole run, removed with the test object.
    QTemporaryDir folder_;
    QString out_;
    std::unique_ptr<PtyPair> pty_;
    // A member, so that the sign's end stays open after startDownload() returns.
    std::unique_ptr<QFile> sign_;
};

QTEST_MAIN(CliDownloadTest)
#include "test_cli_download.moc"
