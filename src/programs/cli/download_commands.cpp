/*
 * Runs two commands that talk to serial ports: one records a survey sign's download into a file or
 * onto standard output, the other prints the ports found. The download first checks its options
 * and the target, then opens the port, then creates the recording, so that an early refusal leaves
 * nothing behind. From there an event loop runs while the receiver's signals drive progress lines
 * and the copy to standard output. Completion, a lost link, the timeout or Ctrl-C ends the loop.
 * What is reported afterwards depends on which bytes got where and on the receiver's verdict,
 * checked in a fixed order.
 */
#include "cli/download_commands.h"

#include "serial/download_receiver.h"
#include "serial/download_recording.h"
#include "serial/serial_link.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
// The C runtime on Windows has these two calls under a leading underscore; the macros let the
// terminal check be written once.
#define VIMBEL_ISATTY _isatty
#define VIMBEL_FILENO _fileno
#else
#include <unistd.h>
#define VIMBEL_ISATTY isatty
#define VIMBEL_FILENO fileno
#endif

namespace vimbel {

namespace {

// Shared by the signal handler, which sets it, and a timer in runDownload, which reads it. A
// handler may portably write little else than this type.
volatile std::sig_atomic_t interrupted = 0;

// Only notes the signal: neither Qt calls nor output belong in a signal handler, so the event loop
// does the stopping.
extern "C" void noteInterrupt(int) {
    interrupted = 1;
}

// A refusal or failure of the download in one line. Only line feeds become
// blanks here: a carriage return before one stays, as its lines always had
// it, where the other commands' lines fold CR LF into one blank.
int complainOfDownload(CommandContext& context, int status, const QString& message) {
    QString line = message;
    line.replace(u'\n', u' ');
    write(context.err, kProgram + QStringLiteral(": ") + line + u'\n');
    return status;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Progress goes to standard error: on a terminal one line kept up to date,
// elsewhere (a log, a pipe) a line a second while bytes come in.
class ProgressLines {
  public:
    explicit ProgressLines(CommandContext& context)
        : context_(context), terminal_(VIMBEL_ISATTY(VIMBEL_FILENO(stderr)) != 0) {}

    // On a terminal the carriage return goes back to the start of the line and the escape sequence
    // clears what a longer earlier text left behind. Elsewhere, with the first bytes seen at 5000
    // ms, no line comes before 6000 ms, and then only if the count differs from the one last
    // shown. The times are milliseconds from the receiver's clock.
    void update(const DownloadProgress& progress, qint64 now) {
        if (terminal_) {
            write(context_.err, QStringLiteral("\r") + kProgram + QStringLiteral(": ") +
                                    progress.summary(now) + QStringLiteral("\x1b[K"));
            pending_ = true;
            return;
        }
        // The first line waits a second too, so that it can tell the rate.
        if (progress.bytes() == 0) {
            return;
        }
        if (!started_) {
            started_ = true;
            shownAt_ = now;
        }
        if (progress.bytes() != shownBytes_ && now - shownAt_ >= 1000) {
            line(progress.summary(now));
            shownBytes_ = progress.bytes();
            shownAt_ = now;
        }
    }
    // A progress line on the terminal has no line end yet, so it is closed first; otherwise this
    // text would be appended to it.
    void line(const QString& text) {
        if (pending_) {
            write(context_.err, QStringLiteral("\n"));
            pending_ = false;
        }
        write(context_.err, kProgram + QStringLiteral(": ") + text + u'\n');
    }

  private:
    CommandContext& context_;
    bool terminal_;
    // True while the terminal's last line is a progress line without its line feed.
    bool pending_ = false;
    qint64 shownBytes_ = 0;
    bool started_ = false;
    // When a line was last shown or, before the first one, when bytes were first seen.
    qint64 shownAt_ = 0;
};

}  // namespace

int runDownload(const QCommandLineParser& p, CommandContext& context) {
    const QString device = p.value(QStringLiteral("port"));
    const QString out = p.value(QStringLiteral("out"));
    if (device.isEmpty() || out.isEmpty()) {
        // Without the options the line is wrong; given empty, they name nothing.
        const bool given = p.isSet(QStringLiteral("port")) && p.isSet(QStringLiteral("out"));
        // With --port left out the status is 64; with both options given but one of them empty it
        // is 1.
        return complainOfDownload(
            context, given ? exit_status::Refused : exit_status::Usage,
            QStringLiteral("download: name the port (--port DEVICE) and the file to "
                           "write (--out FILE.svy)"));
    }
    // A number of seconds is written in digits: anything else is a wrong line.
    for (const QString& seconds : {QStringLiteral("quiet-seconds"), QStringLiteral("timeout")}) {
        // The form is checked before the range, since the two end differently: a malformed value
        // gives status 64, a well-formed 4000 for --quiet-seconds gives 1.
        if (p.isSet(seconds) && !isNumberForm(p.value(seconds))) {
            return complainOfDownload(
                context, exit_status::Usage,
                QStringLiteral("download: --%1 takes a number of seconds").arg(seconds));
        }
    }
    bool ok = true;
    const double quietSeconds = p.isSet(QStringLiteral("quiet-seconds"))
                                    ? p.value(QStringLiteral("quiet-seconds")).toDouble(&ok)
                                    : DownloadReceiver::kDefaultQuietMs / 1000.0;
    if (!ok || quietSeconds < 0 || quietSeconds > 3600) {
        return complainOfDownload(
            context, exit_status::Refused,
            QStringLiteral("download: --quiet-seconds takes a number of seconds "
                           "from 0 to 3600"));
    }
    const double timeoutSeconds =
        p.isSet(QStringLiteral("timeout")) ? p.value(QStringLiteral("timeout")).toDouble(&ok) : 0;
    if (!ok || timeoutSeconds < 0 || timeoutSeconds > 7 * 24 * 3600) {
        return complainOfDownload(
            context, exit_status::Refused,
            QStringLiteral("download: --timeout takes a number of seconds (0: none)"));
    }
    // A download already on the disk is never written over.
    const bool toOutput = isStandardStream(out);
    // exists() follows a link and is false for one whose target is gone, so the link itself is
    // asked for too.
    if (!toOutput && (QFileInfo::exists(out) || QFileInfo(out).isSymLink())) {
        return complainOfDownload(
            context, exit_status::Refused,
            QStringLiteral("download: %1 already exists; name another file (nothing "
                           "was downloaded, the file was not touched)")
                .arg(shown(out)));
    }

    SerialPortLink link;
    const PortOpen opened = link.openDevice(device);
    if (!opened.ok) {
        return complainOfDownload(
            context, exit_status::Failed,
            QStringLiteral("download: the port could not be opened: ") + opened.error);
    }
    // For "-" the bytes go to standard output as they come, and a file of
    // their own keeps them meanwhile, as the named file would: it goes once
    // all of them are out, and stays (told) when standard output lost some.
    QString recordAt = out;
    if (toOutput) {
        QTemporaryFile reserved(QDir::tempPath() + QStringLiteral("/vimbel-download-XXXXXX.svy"));
        // The file must outlast this block: only its name is carried on, and the recording opens
        // it by that name.
        reserved.setAutoRemove(false);
        if (!reserved.open()) {
            return complainOfDownload(context, exit_status::Failed,
                                      QStringLiteral("download: the file could not be written: ") +
                                          reserved.errorString());
        }
        recordAt = reserved.fileName();
    }
    DownloadRecording recording;
    if (const Outcome started = recording.start(recordAt); !started.ok) {
        // The temporary file was made just above, so it is removed here; a path the user named is
        // left alone.
        if (toOutput) {
            QFile::remove(recordAt);
        }
        return complainOfDownload(
            context, exit_status::Failed,
            QStringLiteral("download: the file could not be written: ") + started.why);
    }
    SharedValues shared;
    // Holds on to the link, the values and the recording, which are therefore declared before it
    // and destroyed after it.
    DownloadReceiver receiver(link, shared);
    receiver.setRecording(&recording);
    receiver.setQuietTime(int(quietSeconds * 1000));
    ProgressLines progress(context);
    progress.line(QStringLiteral("waiting for the sign on %1 (9600 8N1); press 7 on the sign's "
                                 "keyboard, Ctrl-C to stop")
                      .arg(device));

    qsizetype passedOn = 0;
    bool outputLost = false;
    // Sends only what standard output has not had yet: with 300 bytes recorded and 200 passed on,
    // the last 100 go out. After one failure nothing more is sent, so the output never continues
    // past a gap. Does nothing when a file was named.
    const auto passOn = [&] {
        const QByteArray& bytes = recording.bytes();
        if (!toOutput || outputLost || passedOn == bytes.size()) {
            return;
        }
        outputLost =
            writeWhole(context, bytes.mid(passedOn)) != exit_status::Ok || !flushOut(context);
        passedOn = bytes.size();
    };

    QEventLoop loop;
    // The order matters: the value is the index into kWhy below.
    enum class End { Complete, TimedOut, Interrupted, LinkLost } end = End::Complete;
    QObject::connect(&receiver, &DownloadReceiver::progressed, &loop, [&] {
        passOn();
        progress.update(receiver.progress(), receiver.now());
    });
    QObject::connect(&receiver, &DownloadReceiver::completed, &loop, [&] {
        end = End::Complete;
        loop.quit();
    });
    // The sign may only have paused: the download goes on, and the operator
    // is told what the import still lacks.
    QObject::connect(&receiver, &DownloadReceiver::fellQuiet, &loop, [&] {
        // The loop is not ended here. The C locale keeps the decimal point a dot whatever the
        // system's settings.
        progress.line(QStringLiteral("the line has been quiet for %1 s, but what came is no "
                                     "download the import can read yet (missing: %2); still "
                                     "waiting, Ctrl-C to stop")
                          .arg(QLocale::c().toString(quietSeconds),
                               receiver.verdict().missing.join(QStringLiteral("; "))));
    });
    QObject::connect(&receiver, &DownloadReceiver::linkLost, &loop, [&] {
        end = End::LinkLost;
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        end = End::TimedOut;
        loop.quit();
    });
    if (timeoutSeconds > 0) {
        // The largest accepted timeout, 604800 s, is 604800000 ms and fits an int. The time runs
        // from here, so waiting for the first byte counts.
        timeout.start(int(std::min(timeoutSeconds * 1000, double(INT_MAX))));
    }
    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, &loop, [&] {
        if (interrupted != 0) {
            end = End::Interrupted;
            loop.quit();
        }
    });
    // Ctrl-C is noticed within about a tenth of a second.
    interruptWatch.start(100);
    // Cleared before the handler is installed: the other way round, a Ctrl-C arriving between the
    // two would be wiped out.
    interrupted = 0;
    const auto previous = std::signal(SIGINT, noteInterrupt);

    receiver.begin();
    loop.exec();

    // From here on Ctrl-C acts as it did before the download.
    std::signal(SIGINT, previous);
    link.close();
    recording.finish();
    // Sends what was recorded since the last progress signal; it has to come before outputLost is
    // judged and before the recording may be discarded.
    passOn();
    progress.update(receiver.progress(), receiver.now());
    const DownloadProgress& counted = receiver.progress();
    const QString figures = counted.summary(receiver.now());

    // Comes before any discard, because the temporary file is now the one whole copy the user can
    // be pointed to.
    if (toOutput && outputLost) {
        QString lost = QStringLiteral(
                           "download: standard output did not take the whole download; "
                           "what came (%1) is kept in %2")
                           .arg(figures, shown(recordAt));
        if (receiver.recordingProblem()) {
            lost += QStringLiteral(", though not every byte reached it: ") +
                    *receiver.recordingProblem();
        }
        return complainOfDownload(context, exit_status::Failed, lost);
    }
    if (toOutput) {
        // Every byte is out: the file that kept them meanwhile goes.
        recording.discard();
    } else if (receiver.recordingProblem()) {
        return complainOfDownload(context, exit_status::Failed,
                                  QStringLiteral("download: not every byte reached the file: ") +
                                      *receiver.recordingProblem());
    }
    // A named file was already created when the recording started, so it is dropped to make "no
    // file was written" true.
    if (counted.bytes() == 0) {
        recording.discard();
        return complainOfDownload(
            context, exit_status::Failed,
            toOutput ? QStringLiteral("download: nothing came from the sign on %1").arg(device)
                     : QStringLiteral("download: nothing came from the sign on %1; no file "
                                      "was written")
                           .arg(device));
    }
    static const char* const kWhy[] = {"", "the time ran out", "stopped by Ctrl-C",
                                       "the link to the sign was lost"};
    const DownloadVerdict verdict = receiver.verdict();
    // The verdict decides, not how the loop ended: if everything needed had arrived when the time
    // ran out or Ctrl-C came, the download still counts as complete. An incomplete one keeps its
    // bytes but returns status 2.
    if (!verdict.complete) {
        const QString kept = toOutput ? QStringLiteral("went to standard output")
                                      : QStringLiteral("is kept in ") + shown(out);
        return complainOfDownload(
            context, exit_status::Failed,
            QStringLiteral("warning: the download is not complete (%1). Missing: %2. What came "
                           "(%3) %4")
                .arg(QString::fromLatin1(kWhy[int(end)]),
                     verdict.missing.join(QStringLiteral("; ")), figures, kept));
    }
    QString done = QStringLiteral("download complete: %1; written to %2")
                       .arg(figures, toOutput ? QStringLiteral("standard output") : shown(out));
    if (const QString note = noEndMarkNote(verdict); !note.isEmpty()) {
        done += QStringLiteral(" (") + note + u')';
    }
    progress.line(done);
    return exit_status::Ok;
}

// Finding no ports is an answer, not a failure, so the status stays 0. The writes go unchecked
// here because runCommand checks the output after every command.
int runPorts(const QCommandLineParser&, CommandContext& context) {
    const QList<SerialPortEntry> ports = availableSerialPorts();
    if (ports.isEmpty()) {
        write(context.out, QStringLiteral("No serial ports were found.\n"));
    }
    for (const SerialPortEntry& port : ports) {
        write(context.out, portEntryText(port) + u'\n');
    }
    return exit_status::Ok;
}

}  // namespace vimbel
