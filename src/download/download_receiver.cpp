/*
 * Gathers a download from the serial link into the shared text as it arrives, then closes the link
 * and marks the text's end before reading its header.
 */
#include "download_receiver.h"

namespace vimbel {

QString portOpenLine(int portNumber) {
    return QStringLiteral("Communication Port #") + QString::number(portNumber) +
           QStringLiteral(" Open For Download");
}

DownloadReceiver::DownloadReceiver(SerialLink& link, SharedValues& shared, QObject* parent)
    : QObject(parent), link_(link), shared_(shared) {
    connect(&link_, &SerialLink::dataArrived, this, &DownloadReceiver::receive);
}

void DownloadReceiver::receive() {
    bool read = false;
    // More may come in while a read is taken; each read counts once.
    while (link_.bytesWaiting() > 0) {
        const QByteArray chunk = link_.readAll();
        if (chunk.isEmpty()) {
            // An empty read ends the loop, which could otherwise spin while bytes are still
            // reported.
            break;
        }
        shared_.downloadText.append(chunk);
        ++blockCount_;
        read = true;
    }
    if (read) {
        emit received(blockCount_);
    }
}

std::optional<SignHeader> DownloadReceiver::process() {
    blockCount_ = 0;
    link_.close();
    // Copied before the filter changes downloadText, so the text as received can still be saved.
    shared_.receivedText = shared_.downloadText;
    if (!endMarkFilter(shared_.downloadText)) {
        return std::nullopt;
    }
    return readSignHeader(shared_.downloadText);
}

}  // namespace vimbel
