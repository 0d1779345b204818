/*
 * Takes a sign's bytes from the serial link into the shared download text, and words the messages
 * about the port and the download. begin() starts the clock and the ticker; from then on receive()
 * stores and counts what arrives, while tick() watches for the line falling quiet and has the
 * download judged once it does. That stored verdict answers verdict() and isComplete() until new
 * bytes clear it. process() ends the run by closing the link and filtering the text in place.
 */
#include "serial/download_receiver.h"

#include "serial/download_recording.h"
#include "survey/import.h"

namespace vimbel {

namespace {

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

QString incompleteDownloadWarning(const DownloadVerdict& verdict) {
    // Without a header it is no survey at all, and processing says so.
    if (!verdict.headerMark || verdict.missing.isEmpty()) {
        return {};
    }
    return QStringLiteral(
               "This download is not complete. Missing: %1.\n\n"
               "The sign may still be sending, or the line was cut. What has arrived "
               "(%2 bytes, %3 vehicle records) is kept either way.\n\n"
               "Process it as it is?")
        .arg(verdict.missing.join(QStringLiteral("; ")))
        .arg(verdict.bytes)
        .arg(verdict.records);
}

// The link and the shared values are held by reference and must outlive the receiver. A lost link
// is passed straight on as this object's own signal, even after stop().
DownloadReceiver::DownloadReceiver(SerialLink& link, SharedValues& shared, QObject* parent)
    : QObject(parent), link_(link), shared_(shared) {
    connect(&link_, &SerialLink::dataArrived, this, &DownloadReceiver::receive);
    connect(&link_, &SerialLink::linkLost, this, &DownloadReceiver::linkLost);
    ticker_.setInterval(250);
    connect(&ticker_, &QTimer::timeout, this, &DownloadReceiver::tick);
}

// Progress starts at 0 because now() counts from the clock restarted here. The download text, the
// block count and the recording stay as they are.
void DownloadReceiver::begin() {
    clock_.start();
    progress_.start(0);
    stopped_ = false;
    quietVerdict_.reset();
    recordingProblem_.reset();
    ticker_.start();
}

void DownloadReceiver::stop() {
    stopped_ = true;
    ticker_.stop();
    // Only the pointer is let go: the recording is neither closed nor removed here, which is left
    // to its owner.
    setRecording(nullptr);
}

void DownloadReceiver::receive() {
    if (stopped_) {
        // Left unread, the characters would come back with the next event.
        while (link_.bytesWaiting() > 0 && !link_.readAll().isEmpty()) {
        }
        return;
    }
    bool read = false;
    // More may come in while a read is taken; each read counts once.
    while (link_.bytesWaiting() > 0) {
        const QByteArray chunk = link_.readAll();
        if (chunk.isEmpty()) {
            // An empty read while bytes are still reported waiting would otherwise keep this loop
            // turning for good.
            break;
        }
        if (recording_ != nullptr) {
            // A failed recording does not stop the download: the chunk still goes into the text
            // below, and the reason is kept until begin().
            if (Outcome appended = recording_->append(chunk); !appended.ok) {
                recordingProblem_ = std::move(appended.why);
            }
        }
        shared_.downloadText.append(chunk);
        progress_.add(chunk, now());
        ++blockCount_;
        read = true;
    }
    if (read) {
        // Something came after the quiet: the download is not over yet.
        quietVerdict_.reset();
        emit received(blockCount_);
        emit progressed();
    }
}

DownloadVerdict DownloadReceiver::verdict() const {
    if (quietVerdict_) {
        return *quietVerdict_;
    }
    // Before the quiet time is up, a missing end still counts against the download; after it,
    // whole readable records can make up for one.
    const bool quiet = progress_.bytes() > 0 && progress_.quietMs(now()) >= quietMs_;
    return judgeDownload(shared_.downloadText, progress_, quiet);
}

void DownloadReceiver::tick() {
    if (recording_ != nullptr) {
        // append() syncs only when a second has passed, so the last bytes before a pause reach the
        // disk through this call.
        recording_->sync();
    }
    emit progressed();
    // Silence before the first byte is never judged. With the default 5000 ms and a last byte at
    // 12,000, the verdict falls on the first tick from 17,000 on.
    if (quietVerdict_ || progress_.bytes() == 0 || progress_.quietMs(now()) < quietMs_) {
        return;
    }
    // Judged once each time the line falls quiet: the readers go through
    // the whole download.
    quietVerdict_ = judgeDownload(shared_.downloadText, progress_, true);
    // The verdict is stored before either signal goes out, so a slot that asks isComplete() or
    // verdict() gets this one without a second reading of the text.
    if (quietVerdict_->complete) {
        emit completed();
    } else {
        emit fellQuiet();
    }
}

std::optional<SignHeader> DownloadReceiver::process() {
    blockCount_ = 0;
    ticker_.stop();
    link_.close();
    // The copy must come before endMarkFilter(), which changes downloadText itself. For the same
    // reason ask verdict() before processing: with none stored, it would judge the filtered text.
    shared_.receivedText = shared_.downloadText;
    if (!hasSurveyHeader(shared_.downloadText) || !endMarkFilter(shared_.downloadText)) {
        return std::nullopt;
    }
    return readSignHeader(shared_.downloadText);
}

}  // namespace vimbel
