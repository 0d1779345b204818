// The receive side of a sign download: every receive event appends what
// waits on the line to the download text, counts the reads, keeps the
// running count of bytes and records and writes the bytes to the recording
// as they arrive. Once the line has been quiet for the quiet time, the
// import's own readers judge what came: a download they can store is
// complete, with or without the sign's end mark. Processing closes the
// line, marks the end of the records and reads the header.
#pragma once

#include "base/shared_values.h"
#include "serial/download_progress.h"
#include "serial/download_verdict.h"
#include "serial/serial_link.h"
#include "survey/download_format.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

namespace vimbel {

class DownloadRecording;

inline const QString kPortLockedMessage =
    QStringLiteral("Port locked or unavailable, select another port");
inline const QString kCorruptDownloadMessage =
    QStringLiteral("The downloaded file is corrupt or there is insufficient data to process");

// The port message with the device and the system's reason below it.
QString portLockedMessage(const PortOpen& failed);

// "Communication Port #1 Open For Download"; a port named by its device:
// "Communication Port /dev/ttyUSB0 Open For Download".
QString portOpenLine(int portNumber);
QString portOpenLine(const QString& portName);
// The port line once the line to the sign has been lost.
QString portLostLine(int portNumber);
QString portLostLine(const QString& portName);
// What the operator is told when the line to the sign is lost: during a
// download, that what arrived is kept and can be processed; otherwise how to
// open the port again.
QString linkLostMessage(int portNumber, bool downloading);
QString linkLostMessage(const QString& portName, bool downloading);

// The warning before a download that stopped short is processed: what is
// missing, and that what came is kept. Empty when nothing is missing, and
// when no survey header came (processing reports that as corrupt).
QString incompleteDownloadWarning(const DownloadVerdict& verdict);

class DownloadReceiver : public QObject {
    Q_OBJECT
  public:
    // How long the line must be quiet after the end of the survey data before
    // the download counts as complete.
    static constexpr int kDefaultQuietMs = 5000;

    DownloadReceiver(SerialLink& link, SharedValues& shared, QObject* parent = nullptr);

    // The block counter counts reads, not records, and goes on from what it
    // shows: 1 when the program starts, 0 after a reset or a processing.
    int blockCount() const { return blockCount_; }
    QString blockText() const { return QString::number(blockCount_); }
    void setBlockCount(int count) { blockCount_ = count; }

    // A new download begins (the port has just been opened): the count, the
    // clock and the complete state start afresh.
    void begin();
    // The download is over (abandoned, or the screen went back to the port
    // choice): whatever the line still brings is read and dropped, so none
    // of it is counted, recorded or taken as that download, until begin().
    void stop();
    bool isReceiving() const { return !stopped_; }
    // Where the bytes are written as they arrive; nothing: nowhere.
    void setRecording(DownloadRecording* recording) { recording_ = recording; }
    void setQuietTime(int ms) { quietMs_ = ms; }
    int quietTime() const { return quietMs_; }

    const DownloadProgress& progress() const { return progress_; }
    // Milliseconds on the download's clock, for the progress figures.
    qint64 now() const { return clock_.isValid() ? clock_.elapsed() : 0; }
    bool isComplete() const { return quietVerdict_ && quietVerdict_->complete; }
    // The line has been quiet for the quiet time and what came is no
    // download the import can store; verdict() says what is missing.
    bool fellQuietIncomplete() const { return quietVerdict_ && !quietVerdict_->complete; }
    // The download as it stands: as judged when the line fell quiet, or else
    // judged now (which reads the whole text: not a call for every receive
    // event).
    DownloadVerdict verdict() const;
    // The last failure to write the recording, if any.
    const std::optional<QString>& recordingProblem() const { return recordingProblem_; }

    // "Process The Imported Data": sets the counter to 0, closes the line,
    // keeps the text as received and applies the end-mark filter to the
    // download text. The header, or nothing when the download has no header
    // mark or is too short to use (the text is then left as it was
    // received).
    std::optional<SignHeader> process();

  signals:
    // After each receive event, with the counter as it now stands.
    void received(int blockCount);
    // The figures moved: after each receive event and a few times a second
    // while a download is under way, so the time and the quiet go on.
    void progressed();
    // The line has been quiet for the quiet time after a download the
    // import can store (the sign's end mark may not have come).
    void completed();
    // The line has been quiet for the quiet time, but what came is no
    // download the import can store; once each time the line falls quiet.
    void fellQuiet();
    // The line failed or the sign's end closed; the port is closed and
    // everything that came in before is in the download text.
    void linkLost();

  private:
    void receive();
    void tick();

    SerialLink& link_;
    SharedValues& shared_;
    DownloadRecording* recording_ = nullptr;
    DownloadProgress progress_;
    QElapsedTimer clock_;
    QTimer ticker_;
    int quietMs_ = kDefaultQuietMs;
    bool stopped_ = false;
    // What came, judged once the line fell quiet after it; nothing while
    // bytes are coming in.
    std::optional<DownloadVerdict> quietVerdict_;
    std::optional<QString> recordingProblem_;
    int blockCount_ = 1;
};

}  // namespace vimbel
