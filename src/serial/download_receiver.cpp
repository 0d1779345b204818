/*
 * Gathers what the serial link delivers into the shared download text, the progress figures and,
 * when one is set, the recording; it also words the port messages. begin() starts the clock and
 * the ticker, receive() runs on each arrival, tick() watches for the quiet that completes a
 * download, and process() ends it by closing the line and reading the header.
 */
#include "download_receiver.h"

#include "download_recording.h"

namespace vimbel {

namespace {

// Lets the overloads that take a number share the wording of those that take a port name.
QString numbered(int portNumber) {
    return QStringLiteral("#") + QString::number(portNumber);
}

}  // namespace

QString portLockedMessage(const PortOpen& failed) {
    return failed.error.isEmpty() ? kPortLockedMessage
                                  : kPortLockedMessage + QStringLiteral("\n\n") + failed.error;
}

QString portOpenLine(int portNumber) {
    return portOpenLine(numbered(portNumber));
}

QString portOpenLine(const QString& portName) {
    return QStringLiteral("Communication Port ") + portName + QStringLiteral(" Open For Download");
}

QString portLostLine(int portNumber) {
    return portLostLine(numbered(portNumber));
}

QString portLostLine(const QString& portName) {
    return QStringLiteral("Communication Port ") + portName +
           QStringLiteral(" Closed: Link To The Sign Lost");
}

QString linkLostMessage(int portNumber, bool downloading) {
    return linkLostMessage(numbered(portNumber), downloading);
}

QString linkLostMessage(const QString& portName, bool downloading) {
    QString message = QStringLiteral("The link to the sign on Communication Port ") + portName +
                      QStringLiteral(
                          " was lost (the sign's end of the cable closed or the port "
                          "failed); the port has been closed.");
    if (downloading) {
        message += QStringLiteral(
            " Everything received before is kept: press \"Process The Imported Data\" to use "
            "it, or check the cable and press \"R E S E T\" to open the port again.");
    } else {
        message += QStringLiteral(" Check the cable, then press \"OK\" to open the port again.");
    }
    return message;
}

QString incompleteDownloadWarning(const DownloadProgress& progress) {
    // Without a header it is no survey at all, and processing says so.
    const QStringList missing = progress.missing();
    if (!progress.headerSeen() || missing.isEmpty()) {
        return {};
    }
    // The arg calls run one after another, so the text from missing() must not itself hold a
    // marker such as %2, or the byte count would land in it.
    return QStringLiteral(
               "This download is not complete. Missing: %1.\n\n"
               "The sign may still be sending, or the line was cut. What has arrived "
               "(%2 bytes, %3 vehicle records) is kept either way.\n\n"
               "Process it as it is?")
        .arg(missing.join(QStringLiteral("; ")))
        .arg(progress.bytes())
        .arg(progress.records());
}

// Link and shared values are held by reference and must outlive the receiver.
DownloadReceiver::DownloadReceiver(SerialLink& link, SharedValues& shared, QObject* parent)
    : QObject(parent), link_(link), shared_(shared) {
    connect(&link_, &SerialLink::dataArrived, this, &DownloadReceiver::receive);
    // Passed straight on as this class's own signal. The link offers its last characters through
    // dataArrived first, so the text already holds them.
    connect(&link_, &SerialLink::linkLost, this, &DownloadReceiver::linkLost);
    // Completion is only noticed on a tick, so it can come about 250 ms after the quiet time has
    // run out.
    ticker_.setInterval(250);
    connect(&ticker_, &QTimer::timeout, this, &DownloadReceiver::tick);
}

void DownloadReceiver::begin() {
    clock_.start();
    // Zero matches the clock just started, since now() counts from that moment. The block counter
    // and the download text are not touched here.
    progress_.start(0);
    complete_ = false;
    recordingProblem_.reset();
    ticker_.start();
}

void DownloadReceiver::receive() {
    bool read = false;
    // More may come in while a read is taken; each read counts once.
    while (link_.bytesWaiting() > 0) {
        const QByteArray chunk = link_.readAll();
        // Without this, a link that reports waiting bytes but returns none would keep the loop
        // going for ever.
        if (chunk.isEmpty()) {
            break;
        }
        if (recording_ != nullptr) {
            // A failed write is only remembered: the bytes still reach the download text and the
            // download goes on. A later write that succeeds does not clear the problem.
            if (std::optional<QString> failed = recording_->append(chunk)) {
                recordingProblem_ = std::move(failed);
            }
        }
        shared_.downloadText.append(chunk);
        progress_.add(chunk, now());
        ++blockCount_;
        read = true;
    }
    if (read) {
        // Something came after the quiet: the download is not over yet.
        complete_ = false;
        emit received(blockCount_);
        emit progressed();
    }
}

void DownloadReceiver::tick() {
    if (recording_ != nullptr) {
        // append() holds back a sync within a second of the last one; once the line is quiet, this
        // call gets those final bytes to the disk.
        recording_->sync();
    }
    emit progressed();
    if (!complete_ && progress_.isComplete(now(), quietMs_)) {
        // Set before the signal, so a slot that asks isComplete() gets true and later ticks do not
        // repeat it. With the default 5000, a last byte at 60,000 ms completes at the first tick
        // from 65,000 on.
        complete_ = true;
        emit completed();
    }
}

std::optional<SignHeader> DownloadReceiver::process() {
    blockCount_ = 0;
    ticker_.stop();
    link_.close();
    // Copied before the filter runs, because the filter works on downloadText itself.
    shared_.receivedText = shared_.downloadText;
    if (!endMarkFilter(shared_.downloadText)) {
        return std::nullopt;
    }
    return readSignHeader(shared_.downloadText);
}

}  // namespace vimbel
