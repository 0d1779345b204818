// The running count of a download as the sign sends it: bytes, vehicle
// records, time and rate, whether the end of the survey data has come, and
// what is missing when the line falls quiet short of it. The windows and the
// batch program show the same figures from it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace vimbel {

class DownloadProgress {
  public:
    // Starts counting afresh; times are milliseconds on the caller's clock.
    void start(qint64 nowMs);
    // Bytes as they came off the line.
    void add(QByteArrayView bytes, qint64 nowMs);

    qint64 bytes() const { return bytes_; }
    // The direction marks of the records after the header mark: one per
    // vehicle.
    qint64 records() const { return records_; }
    qint64 elapsedMs(qint64 nowMs) const { return nowMs - startMs_; }
    // Bytes a second over the time they have been coming in: from the first
    // byte to now while they still come, to the last byte once the line has
    // paused (so a quiet end does not water it down); nothing until a
    // quarter of a second has been timed.
    std::optional<double> bytesPerSecond(qint64 nowMs) const;
    // How long nothing has come in (since the start when nothing has).
    qint64 quietMs(qint64 nowMs) const { return nowMs - (bytes_ > 0 ? lastByteMs_ : startMs_); }

    bool headerSeen() const { return stage_ != Stage::Header; }
    // The sign's own end mark "*" after the records, or closing text after
    // the last complete record ("END OF SURVEY DATA").
    bool endSeen() const { return stage_ == Stage::Marked || closing_; }
    // The end has come and the line has been quiet for quietMs since.
    bool isComplete(qint64 nowMs, qint64 quietMsNeeded) const {
        return endSeen() && quietMs(nowMs) >= quietMsNeeded;
    }
    // What a download that stops here lacks, in words for the operator;
    // empty when nothing is missing (or nothing came at all).
    QStringList missing() const;
    // Its parts: the end of the survey data after the records, and the rest
    // of a record the download stops inside; nothing when not missing.
    std::optional<QString> missingEnd() const;
    std::optional<QString> missingRestOfRecord() const;

    // "12,345 bytes, 812 vehicle records, 0:02:13, 958 bytes/s"; without the
    // rate while it is not known yet.
    QString summary(qint64 nowMs) const;

  private:
    enum class Stage { Header, AfterMark, Records, Marked };
    void take(char c);
    // Fields of the record under way that are complete (0 to 2), and
    // whether a piece of the next one has begun.
    bool cutRecord() const { return field_ != 0 || pieceOpen_; }

    qint64 startMs_ = 0;
    qint64 firstByteMs_ = 0;
    qint64 lastByteMs_ = 0;
    qint64 bytes_ = 0;
    qint64 records_ = 0;
    Stage stage_ = Stage::Header;
    int toSkip_ = 0;
    int field_ = 0;
    bool pieceOpen_ = false;
    bool closing_ = false;
    bool cutAtEnd_ = false;
    char last_ = 0;
};

// "0:02:13"
QString elapsedText(qint64 ms);

}  // namespace vimbel
