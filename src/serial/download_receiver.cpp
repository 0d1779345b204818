#include "download_receiver.h"

namespace vimbel {

QString portOpenLine(int portNumber) {
    return QStringLiteral("Communication Port #") + QString::number(portNumber) +
           QStringLiteral(" Open For Download");
}

QString portLostLine(int portNumber) {
    return QStringLiteral("Communication Port #") + QString::number(portNumber) +
           QStringLiteral(" Closed: Link To The Sign Lost");
}

QString linkLostMessage(int portNumber, bool downloading) {
    QString message = QStringLiteral("The link to the sign on Communication Port #") +
                      QString::number(portNumber) +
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

DownloadReceiver::DownloadReceiver(SerialLink& link, SharedValues& shared, QObject* parent)
    : QObject(parent), link_(link), shared_(shared) {
    connect(&link_, &SerialLink::dataArrived, this, &DownloadReceiver::receive);
    connect(&link_, &SerialLink::linkLost, this, &DownloadReceiver::linkLost);
}

void DownloadReceiver::receive() {
    bool read = false;
    // More may come in while a read is taken; each read counts once.
    while (link_.bytesWaiting() > 0) {
        const QByteArray chunk = link_.readAll();
        if (chunk.isEmpty()) {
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
    shared_.receivedText = shared_.downloadText;
    if (!endMarkFilter(shared_.downloadText)) {
        return std::nullopt;
    }
    return readSignHeader(shared_.downloadText);
}

}  // namespace vimbel
