/*
 * Turns a batch number into the pieces of a stored survey. The texts of the single-row tables are
 * copied at once into a ShownSurvey, while vehicle and traffic-flow rows become RowSource objects
 * that run no query until they are walked. Each walk opens its own statement and hands one row at
 * a time to a visitor, which ends the walk by returning false. Rows travel as byte views into
 * reused buffers, not as strings of their own, so a visitor must use or copy a row's fields before
 * it returns.
 */
#include "stats/stored_survey.h"

#include "stats/text_forms.h"
#include "store/stored_forms.h"

#include <charconv>

namespace vimbel {

namespace {

// The first row of the table with the batch into its members; a row left
// empty when no row has the batch. Returns whether one had it.
template <typename Row>
bool readFirstRow(const Database& db, const QString& table, const QString& batchNumber,
                  std::span<const RowColumn<Row>> columns, Row& row) {
    // A table name cannot be bound as a parameter, so it is quoted into the text, while the batch
    // number is bound. Ordering by rowid makes the choice fixed when several rows share a batch:
    // the lowest rowid wins.
    Statement q(db, QStringLiteral("SELECT * FROM %1 WHERE Batch_Number = ?1 ORDER BY rowid "
                                   "LIMIT 1")
                        .arg(quoteIdentifier(table)));
    q.bind(1, batchNumber);
    if (!q.step()) {
        return false;
    }
    // Columns are matched by name, so their order in the table does not matter. A column with no
    // entry in the list is skipped, and a member whose column the table lacks keeps the value it
    // came with.
    for (int i = 0; i < q.columnCount(); ++i) {
        const QString name = q.columnName(i);
        for (const RowColumn<Row>& column : columns) {
            if (name == QLatin1String(column.name)) {
                row.*column.member = q.value(i).toString();
            }
        }
    }
    return true;
}

// The name a report is prepared for or by: the list's first entry.
QString firstName(const Database& db, const QString& table, const QString& field) {
    // Both names go through one arg call, which fills the two places in a single pass; chained
    // calls would also replace a "%2" that came in with the first name.
    Statement q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1")
                        .arg(quoteIdentifier(field), quoteIdentifier(table)));
    return q.step() ? q.value(0).toString() : QString();
}

QString shownTime(const QString& stored) {
    const QTime time = timeFromStored(stored);
    return time.isValid() ? clockTime(time) : stored;
}

QString shownDate(const QString& stored) {
    const QDate date = dateFromStored(stored);
    return date.isValid() ? shortDate(date) : stored;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a fixed run of digits, or gives -1 if any character in it is something else, a sign or a
// space included. The caller must have checked that the text reaches at + count.
int digitsAt(QByteArrayView text, qsizetype at, qsizetype count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Takes 0 to 99 only, since a larger value would give a first character past '9'. Returns the
// place after the two digits so that calls can be chained.
char* putTwoDigits(char* out, int value) {
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
    return out + 2;
}

// The month must already be known to be 1 to 12, as it indexes the table. Century years are leap
// years only when 400 divides them: 2000 has a 29 February, 1900 has none.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The text as QString::fromUtf8 and back would write it: plain ASCII as it
// stands, anything else through the same conversion the table once made, so
// that a malformed sequence turns into the same replacement character.
QByteArrayView asWritten(QByteArrayView raw, QByteArray& scratch) {
    // A single byte of 0x80 or more sends the whole text through the conversion. The view returned
    // then points into scratch and lasts until scratch is next assigned.
    for (const char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            scratch = QString::fromUtf8(raw).toUtf8();
            return scratch;
        }
    }
    return raw;
}

// One vehicle row's fields, formatted into buffers of its own. The survey's
// own rows, "HH:MM" times and "YYYY-MM-DD" dates, are turned into the shown
// forms digit by digit; anything else (a row edited by hand) goes the long
// way through the readers of the stored forms, which decide what it shows.
class VehicleFormatter {
  public:
    // Columns are taken by position, so the SELECT in vehicleRows must keep this order. The views
    // point into this object's buffers or at the text the statement handed out, so they hold only
    // until the next call or step.
    RowFields format(const Statement& q) {
        fields_[0] = number(q, 0, offset_, scratch_[0]);
        fields_[1] = asWritten(q.utf8(1), scratch_[1]);
        fields_[2] = number(q, 2, speed_, scratch_[2]);
        fields_[3] = time(q.utf8(3), q, scratch_[3]);
        fields_[4] = date(q.utf8(4), q, scratch_[4]);
        return fields_;
    }

  private:
    static QByteArrayView number(const Statement& q, int column, char (&buffer)[24],
                                 QByteArray& scratch) {
        if (q.isInteger(column)) {
            // 24 characters hold any 64-bit integer, which needs 20 at most with its sign, so the
            // result needs no error check.
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, q.integer(column)).ptr;
            return QByteArrayView(buffer, end - buffer);
        }
        scratch = q.value(column).toString().toUtf8();
        return scratch;
    }

    QByteArrayView time(QByteArrayView stored, const Statement& q, QByteArray& scratch) {
        if (stored.size() == 5 && stored[2] == ':') {
            const int hour = digitsAt(stored, 0, 2);
            const int minute = digitsAt(stored, 3, 2);
            // This also turns away the -1 that digitsAt gives for a non-digit.
            if (hour >= 0 && hour < 24 && minute >= 0 && minute < 60) {
                // Hours 0 and 12 both leave 0 and are shown as 12: "00:30" becomes "12:30 AM" and
                // "13:05" becomes "01:05 PM". The eight characters fill time_ exactly.
                char* out = putTwoDigits(time_, hour % 12 == 0 ? 12 : hour % 12);
                *out++ = ':';
                out = putTwoDigits(out, minute);
                *out++ = ' ';
                *out++ = hour < 12 ? 'A' : 'P';
                *out++ = 'M';
                return QByteArrayView(time_, out - time_);
            }
        }
        scratch = shownTime(q.text(3)).toUtf8();
        return scratch;
    }

    QByteArrayView date(QByteArrayView stored, const Statement& q, QByteArray& scratch) {
        if (stored.size() == 10 && stored[4] == '-' && stored[7] == '-') {
            const int year = digitsAt(stored, 0, 4);
            const int month = digitsAt(stored, 5, 2);
            const int day = digitsAt(stored, 8, 2);
            // The month is tested before daysInMonth is called, which keeps its table index in
            // range. "2024-02-29" passes and becomes "02/29/24"; "2023-02-29" fails and takes the
            // long way.
            if (year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
                day <= daysInMonth(year, month)) {
                char* out = putTwoDigits(date_, month);
                *out++ = '/';
                out = putTwoDigits(out, day);
                *out++ = '/';
                out = putTwoDigits(out, year % 100);
                return QByteArrayView(date_, out - date_);
            }
        }
        scratch = shownDate(q.text(4)).toUtf8();
        return scratch;
    }

    char offset_[24];
    char speed_[24];
    char time_[8];
    char date_[8];
    // One per column, because the views of a row are all in use together and a shared buffer would
    // overwrite an earlier field.
    QByteArray scratch_[5];
    QByteArrayView fields_[5];
};

}  // namespace

std::optional<ShownSurvey> readShownSurvey(const Database& db, const QString& batchNumber) {
    ShownSurvey survey;
    if (!readFirstRow(db, QStringLiteral("Header"), batchNumber, headerColumns(), survey.header)) {
        return std::nullopt;
    }
    survey.selected = true;
    survey.batchChoice = batchNumber;
    // The result is dropped on purpose: only the Header row decides whether the survey exists, and
    // without a Summary row those texts stay empty.
    readFirstRow(db, QStringLiteral("Summary"), batchNumber, summaryColumns(), survey.summary);
    survey.agency = firstName(db, QStringLiteral("Agency"), QStringLiteral("Admin_Agency"));
    survey.officer = firstName(db, QStringLiteral("Officer"), QStringLiteral("Admin_Officer"));
    return survey;
}

RowSource vehicleRows(const Database& db, const QString& batchNumber) {
    RowSource source;
    source.captions = {QStringLiteral("Offset"), QStringLiteral("Veh_Direction"),
                       QStringLiteral("Speed"), QStringLiteral("Time"), QStringLiteral("Date")};
    // The batch number is captured by value, so the source does not depend on the caller's string;
    // db is captured by reference.
    source.rows = [&db, batchNumber](const RowVisitor& visit) {
        Statement q(db, QStringLiteral("SELECT Offset, Veh_Direction, Speed, Time, Date "
                                       "FROM Veh_Data WHERE Batch_Number = ?1 ORDER BY rowid"));
        q.bind(1, batchNumber);
        VehicleFormatter formatter;
        while (q.step()) {
            if (!visit(formatter.format(q))) {
                return false;
            }
        }
        return true;
    };
    return source;
}

QStringList flowTableCaptions() {
    return {QStringLiteral("Date"), QStringLiteral("Time Span"), QStringLiteral("Veh Count"),
            QStringLiteral("Hour Total")};
}

RowSource flowRows(const Database& db) {
    RowSource source;
    source.captions = flowTableCaptions();
    source.rows = [&db](const RowVisitor& visit) {
        // The table as this program built it (see Database::flowTableStore).
        const std::optional<Database> store = db.flowTableStore(false);
        // Reads through the separate store when there is one, otherwise through db. The store is
        // declared before the statement, so it is destroyed after it and stays open for the whole
        // walk.
        Statement q(store ? *store : db,
                    QStringLiteral("SELECT cDate, cTime, cCount, cHourTotal FROM Breakdown "
                                   "ORDER BY ID"));
        QByteArray scratch[4];
        QByteArrayView fields[4];
        while (q.step()) {
            for (int i = 0; i < 4; ++i) {
                fields[i] = asWritten(q.utf8(i), scratch[i]);
            }
            if (!visit(fields)) {
                return false;
            }
        }
        return true;
    };
    return source;
}

}  // namespace vimbel
