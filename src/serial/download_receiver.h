// The receive side of a sign download: every receive event appends what
// waits on the line to the download text and counts the reads; processing
// closes the line, marks the end of the records and reads the header.
#pragma once

#include "download_format.h"
#include "serial_link.h"
#include "shared_values.h"

#include <QObject>
#include <QString>
#include <optional>

namespace vimbel {

inline const QString kPortLockedMessage =
    QStringLiteral("Port locked or unavailable, select another port");
inline const QString kCorruptDownloadMessage =
    QStringLiteral("The downloaded file is corrupt or there is insufficient data to process");

// "Communication Port #1 Open For Download"
QString portOpenLine(int portNumber);
// The port line once the line to the sign has been lost.
QString portLostLine(int portNumber);
// What the operator is told when the line to the sign is lost: during a
// download, that what arrived is kept and can be processed; otherwise how to
// open the port again.
QString linkLostMessage(int portNumber, bool downloading);

class DownloadReceiver : public QObject {
    Q_OBJECT
  public:
    DownloadReceiver(SerialLink& link, SharedValues& shared, QObject* parent = nullptr);

    // The block counter counts reads, not records, and goes on from what it
    // shows: 1 when the program starts, 0 after a reset or a processing.
    int blockCount() const { return blockCount_; }
    QString blockText() const { return QString::number(blockCount_); }
    void setBlockCount(int count) { blockCount_ = count; }

    // "Process The Imported Data": sets the counter to 0, closes the line,
    // keeps the text as received and applies the end-mark filter to the
    // download text. The header, or
    // nothing when the download is corrupt or too short to use (the text is
    // then left as it was received).
    std::optional<SignHeader> process();

  signals:
    // After each receive event, with the counter as it now stands.
    void received(int blockCount);
    // The line failed or the sign's end closed; the port is closed and
    // everything that came in before is in the download text.
    void linkLost();

  private:
    void receive();

    SerialLink& link_;
    SharedValues& shared_;
    int blockCount_ = 1;
};

}  // namespace vimbel
