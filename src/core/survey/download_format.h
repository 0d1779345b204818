// The text a speed sign sends when it dumps its survey: a header read by
// fixed positions, a header mark "*", the vehicle records "offset,dir,speed,"
// and an end mark "*". Everything here works on the raw single-byte text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vimbel {

// A download the record reader cannot read.
class DownloadFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Marks the end of the records: the last few direction characters near the
// end of the text become "*". Two are enough when a "*" already stands in the
// last 200 characters, four otherwise; the last character is never looked at.
// Returns false, leaving the text as it was, when the text runs out first
// (a download too short or corrupt to use).
bool endMarkFilter(QByteArray& text);

// The survey settings at their fixed positions in the header, taken as they
// stand. A text too short for a field gives what is there (possibly nothing).
struct SignHeader {
    QString locationCode;  // positions 11-15
    QString month;         // 30-31
    QString day;           // 34-35
    QString year;          // 38-39, within the century
    QString hour;          // 54-55, 24-hour clock
    QString minute;        // 58-59
    QString postedSpeed;   // 78-80, such as "035"
    QString blink;         // 96-98, not used
    QString cutoff;        // 111-113, high speed cut-off
    QString alarm;         // 128-130, high speed alarm
    QString delay;         // 148-150, not used

    QString batchDate() const { return month + day + year; }  // "062103"
    QString startDate() const;                                // "06/21/2003"
    QString startTime() const;                                // "14:05"
};

SignHeader readSignHeader(QByteArrayView text);

// "mmddyy" and the trailer letter: "062103-A".
QString batchNumber(const QString& batchDate, const QString& trailerLetter);

// The sign's radar range, shown beside the header values; not in the download.
inline const QString kMinimumRadarSet = QStringLiteral("5");
inline const QString kMaximumRadarSet = QStringLiteral("200");

// One vehicle record as the reader hands it on: the three pieces as text.
// When the offset rule replaced the offset piece, offsetReplaced is set and
// the caller uses its own previous offset instead of the text.
struct RawRecord {
    QByteArrayView offset;
    QByteArrayView direction;
    QByteArrayView speed;
    bool offsetReplaced = false;
};

// Reads the vehicle records of a download (after the end-mark filter): reads
// the text as if its CR LF pairs were gone, skips the header, keeps the
// records up to the third "+" back from the end mark (with the five
// characters after that "+"), and hands out the records one at a time.
// It reads the download where it lies: no copy of it is made, so the text
// must outlive the reader (the QByteArray constructor keeps its own share).
class RecordReader {
  public:
    // Told each piece as it is taken for an offset; returns true when the
    // piece is to be replaced by the previous offset. A replaced piece fills
    // the offset even when it was empty.
    using OffsetRule = std::function<bool(QByteArrayView piece)>;

    // Throws DownloadFormatError when the header mark, the end mark or the
    // three "+" before it cannot be found.
    explicit RecordReader(QByteArrayView download);
    explicit RecordReader(QByteArray download);

    // The next complete record, or nothing when the records are used up. Its
    // pieces stay valid until the next call.
    std::optional<RawRecord> next(const OffsetRule& offsetRule = {});

    // The length of the records part, and how much of it is not read yet, in
    // the download's own characters (for a measure of progress).
    qsizetype recordsLength() const { return end_ - start_; }
    qsizetype unread() const { return end_ - pos_; }

  private:
    void locateRecords();
    QByteArrayView pieceAt(qsizetype from, qsizetype to, QByteArray& joined) const;

    QByteArray kept_;  // the download, when the reader keeps its own share
    const char* text_ = nullptr;
    qsizetype size_ = 0;
    qsizetype start_ = 0;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    // A piece broken by a CR LF pair, joined up: one for each part of a record.
    QByteArray joinedOffset_;
    QByteArray joinedDirection_;
    QByteArray joinedSpeed_;
};

// The number formed by the piece's leading digits, blanks ignored; nothing
// when the piece has no leading digit at all. Digits past any offset a sign
// can hold saturate rather than overflow.
std::optional<qint64> offsetDigits(QByteArrayView piece);

// The same, -1 for nothing: a plain number for the loops that run once a
// vehicle.
inline qint64 offsetDigitsOrNone(QByteArrayView piece) {
    // Digits beyond this are of no use to an offset rule; they only overflow.
    constexpr qint64 kOffsetCeiling = qint64(1) << 50;
    qint64 value = 0;
    bool digits = false;
    for (const char c : piece) {
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min(value * 10 + (c - '0'), kOffsetCeiling);
        digits = true;
    }
    return digits ? value : -1;
}

// The import's offset rule, kept over the records of one download. An
// offset is the number its piece's leading digits form, blanks ignored; one
// that jumps back, or further ahead than a survey can (more than
// kLargestOffsetStep seconds), is a misread and the previous offset stands
// in for it.
class SurveyOffsets {
  public:
    static constexpr qint64 kLargestOffsetStep = 100000;

    // The rule to hand RecordReader::next; it reads the offsets taken so far.
    RecordReader::OffsetRule rule() const;

    // The record's offset, its own or the previous one where the rule replaced
    // it, which is the previous one from then on; nothing when the piece holds
    // no number.
    // Inline, so that the loop over a survey's records keeps it in registers.
    std::optional<qint64> take(const RawRecord& record) {
        if (!record.offsetReplaced) {
            const qint64 digits = offsetDigitsOrNone(record.offset);
            if (digits < 0) {
                return std::nullopt;
            }
            previous_ = digits;
        }
        return previous_;
    }

    qint64 previous() const { return previous_; }

  private:
    qint64 previous_ = 0;
};

}  // namespace vimbel
