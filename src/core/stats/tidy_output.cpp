/*
 * Writes typed tables as CSV or JSON, and the vehicles of a survey as CSV or JSON Lines. Table
 * cells go through one text form, so both table formats show the same digits and dates, while the
 * vehicle writers append straight to the output for speed of a long walk. Apart from the table's
 * JSON, which is returned whole, output gathers in a buffer that is handed to the sink between
 * rows. A sink that returns false makes the table writer stop, and the vehicle writers pass that
 * answer to the walk.
 */
#include "stats/tidy_output.h"

#include "files/durable_file.h"

#include <QLocale>
#include <algorithm>
#include <charconv>

namespace vimbel {

namespace {

// What a writer gathers before handing a piece to the sink.
constexpr qsizetype kPiece = 64 * 1024;

QString isoSecond(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The longest qint64, with its sign, takes 20 characters. No terminator is written, so the length
// comes from the end pointer.
void appendNumber(QByteArray& out, qint64 value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// The value must lie in 0 to 99. Returns the place after the digits, so that calls can follow one
// another.
char* putTwoDigits(char* out, int value) {
    out[0] = char('0' + value / 10);
    out[1] = char('0' + value % 10);
    return out + 2;
}

// A text as a JSON string, quotes included.
void appendJsonString(QByteArray& out, QByteArrayView utf8) {
    out.append('"');
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; as unsigned they reach the last branch, and UTF-8 sequences go out
        // unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (u < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            switch (c) {
                case '\n':
                    out.append("\\n");
                    break;
                case '\r':
                    out.append("\\r");
                    break;
                case '\t':
                    out.append("\\t");
                    break;
                default:
                    out.append("\\u00").append(kHex[u >> 4]).append(kHex[u & 15]);
            }
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

// The pieces of one vehicle row, in the order of tidyVehicleHeader: the
// survey's own texts made once, the date once a day, the rest in place.
class VehicleLine {
  public:
    explicit VehicleLine(const TidySurvey& survey)
        : batch_(survey.batch.toUtf8()), unit_(survey.unit.toUtf8()) {}

    const QByteArray& batch() const { return batch_; }
    const QByteArray& unit() const { return unit_; }

    // "2003-06-21T14:05:07", or nothing without a date.
    QByteArrayView dateTime(const TidyVehicle& v) {
        if (!v.date) {
            return {};
        }
        // The date and its 'T' stay in text_ between calls, so further vehicles of the same day
        // rewrite only the time behind them.
        if (*v.date != day_) {
            day_ = *v.date;
            const QByteArray iso = day_.toString(Qt::ISODate).toLatin1();
            // The 9 leaves room for 'T' and "14:05:07". An invalid date has an empty ISO text,
            // which makes the prefix 0 and the result empty.
            prefix_ = iso.size() < qsizetype(sizeof text_) - 9 ? iso.size() : 0;
            std::copy(iso.constData(), iso.constData() + prefix_, text_);
            text_[prefix_] = 'T';
        }
        if (prefix_ == 0) {
            return {};
        }
        char* out = text_ + prefix_ + 1;
        // Second 50707 gives 50707 / 3600 = 14, 845 % 60 = 5 and 50707 % 60 = 7, so 14:05:07. The
        // second must lie within the day for two digits to suffice.
        out = putTwoDigits(out, v.secondOfDay / 3600);
        *out++ = ':';
        out = putTwoDigits(out, v.secondOfDay / 60 % 60);
        *out++ = ':';
        out = putTwoDigits(out, v.secondOfDay % 60);
        // The view points into text_, so it holds only until the next call and must be copied out
        // before then.
        return QByteArrayView(text_, out - text_);
    }

  private:
    QByteArray batch_;
    QByteArray unit_;
    QDate day_;
    char text_[40] = {};
    qsizetype prefix_ = 0;
};

// Gathers pieces for the sink.
class Pieces {
  public:
    // The sink is kept by reference and must outlive this object.
    explicit Pieces(const ByteSink& sink) : sink_(sink) { piece_.reserve(kPiece + 4096); }
    QByteArray& out() { return piece_; }
    // Called after a complete row, so a piece ends at a row's end and may run past kPiece. False
    // means that the sink refused.
    bool pass() {
        if (piece_.size() < kPiece) {
            return true;
        }
        return flush();
    }
    bool flush() {
        // With nothing gathered the sink is not called and the answer is true. The buffer is
        // emptied even after a refusal, so those bytes are not offered again.
        const bool taken = piece_.isEmpty() || sink_(piece_);
        piece_.clear();
        return taken;
    }

  private:
    const ByteSink& sink_;
    QByteArray piece_;
};

void appendCsvHeader(QByteArray& out, const QStringList& header) {
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (i > 0) {
            out.append(',');
        }
        appendCsvField(out, header[i].toUtf8());
    }
    out.append("\r\n", 2);
}

}  // namespace

QByteArray tidyCellText(const TidyCell& cell) {
    if (const auto* n = std::get_if<qint64>(&cell)) {
        return QByteArray::number(*n);
    }
    if (const auto* d = std::get_if<double>(&cell)) {
        // The fewest digits that read back as the same double: 40.65 stays 40.65.
        return QByteArray::number(*d, 'g', QLocale::FloatingPointShortest);
    }
    if (const auto* text = std::get_if<QString>(&cell)) {
        return text->toUtf8();
    }
    if (const auto* date = std::get_if<QDate>(&cell)) {
        return date->toString(Qt::ISODate).toLatin1();
    }
    if (const auto* when = std::get_if<QDateTime>(&cell)) {
        return isoSecond(*when).toLatin1();
    }
    if (const auto* time = std::get_if<QTime>(&cell)) {
        return time->toString(QStringLiteral("HH:mm")).toLatin1();
    }
    // An absent cell is an empty text, which CSV shows as an empty field.
    return {};
}

QJsonValue tidyCellJson(const TidyCell& cell) {
    if (const auto* n = std::get_if<qint64>(&cell)) {
        return *n;
    }
    if (const auto* d = std::get_if<double>(&cell)) {
        return *d;
    }
    if (const auto* text = std::get_if<QString>(&cell)) {
        return *text;
    }
    if (std::holds_alternative<QDate>(cell) || std::holds_alternative<QDateTime>(cell) ||
        std::holds_alternative<QTime>(cell)) {
        // An invalid date or time has an empty text and becomes null, while an empty QString above
        // stays a string.
        const QByteArray text = tidyCellText(cell);
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromLatin1(text));
    }
    return QJsonValue(QJsonValue::Null);
}

bool writeTidyCsv(const TidyTable& table, const ByteSink& sink, bool bom) {
    Pieces pieces(sink);
    // Stays valid across flushes, as they empty this same array rather than replace it.
    QByteArray& out = pieces.out();
    if (bom) {
        out.append(kUtf8Bom);
    }
    appendCsvHeader(out, table.header);
    for (const std::vector<TidyCell>& row : table.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                out.append(',');
            }
            appendCsvField(out, tidyCellText(row[i]));
        }
        out.append("\r\n", 2);
        if (!pieces.pass()) {
            return false;
        }
    }
    return pieces.flush();
}

QByteArray tidyJson(const TidyTable& table) {
    // By hand rather than through QJsonObject, which would sort the names:
    // each object's values stand in the table's order, one object a line.
    std::vector<QByteArray> names;
    for (const QString& name : table.header) {
        QByteArray quoted;
        appendJsonString(quoted, name.toUtf8());
        // Each name is quoted once, with its colon, and reused for all rows.
        names.push_back(quoted + ':');
    }
    QByteArray out = "[";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        out.append(r == 0 ? "\n  {" : ",\n  {");
        const std::vector<TidyCell>& row = table.rows[r];
        // Stops at the shorter of the two: a cell without a name is left out, as is a name without
        // a cell.
        for (std::size_t i = 0; i < row.size() && i < names.size(); ++i) {
            if (i > 0) {
                out.append(',');
            }
            out.append(names[i]);
            const TidyCell& cell = row[i];
            const QByteArray text = tidyCellText(cell);
            // Numbers stand bare. Of the empty texts only a QString's is written as "", the others
            // become null.
            if (std::holds_alternative<qint64>(cell) || std::holds_alternative<double>(cell)) {
                out.append(text);
            } else if (std::holds_alternative<std::monostate>(cell) ||
                       (text.isEmpty() && !std::holds_alternative<QString>(cell))) {
                out.append("null");
            } else {
                appendJsonString(out, text);
            }
        }
        out.append('}');
    }
    // A table without rows gives "[]" on one line.
    out.append(table.rows.empty() ? "]\n" : "\n]\n");
    return out;
}

bool writeTidyVehiclesCsv(const Database& db, const TidySurvey& survey, const ByteSink& sink,
                          bool bom) {
    Pieces pieces(sink);
    if (bom) {
        pieces.out().append(kUtf8Bom);
    }
    appendCsvHeader(pieces.out(), tidyVehicleHeader());
    VehicleLine line(survey);
    QByteArray batch;
    // The batch and unit are the same in all rows, so they are escaped once here.
    appendCsvField(batch, line.batch());
    QByteArray unit;
    appendCsvField(unit, line.unit());
    const bool whole = walkTidyVehicles(db, survey, [&](const TidyVehicle& v) {
        QByteArray& out = pieces.out();
        out.append(batch).append(',');
        // Holds only digits, '-', ':' and 'T', so it needs no CSV quoting.
        out.append(line.dateTime(v)).append(',');
        // A missing offset or speed leaves its field empty, but the commas are still written, so
        // the columns keep their places.
        if (v.offset) {
            appendNumber(out, *v.offset);
        }
        out.append(',');
        appendCsvField(out, v.direction);
        out.append(',');
        if (v.speed) {
            appendNumber(out, *v.speed);
        }
        out.append(',').append(unit).append("\r\n", 2);
        return pieces.pass();
    });
    // After a walk that did not finish, the rows still gathered are not sent.
    return whole && pieces.flush();
}

bool writeTidyVehiclesJsonLines(const Database& db, const TidySurvey& survey,
                                const ByteSink& sink) {
    Pieces pieces(sink);
    VehicleLine line(survey);
    // The fixed start and end of each line, escaped once: the start runs up to the value of
    // date_time, the end closes the object and the line.
    QByteArray batch = "{\"batch\":";
    appendJsonString(batch, line.batch());
    batch.append(",\"date_time\":");
    QByteArray unit = ",\"unit\":";
    appendJsonString(unit, line.unit());
    unit.append("}\n");
    const bool whole = walkTidyVehicles(db, survey, [&](const TidyVehicle& v) {
        QByteArray& out = pieces.out();
        out.append(batch);
        const QByteArrayView when = line.dateTime(v);
        if (when.isEmpty()) {
            out.append("null");
        } else {
            out.append('"').append(when).append('"');
        }
        out.append(",\"offset_s\":");
        if (v.offset) {
            appendNumber(out, *v.offset);
        } else {
            out.append("null");
        }
        out.append(",\"direction\":");
        // Written as a string even when empty, unlike the offset and the speed, which turn to null
        // when missing.
        appendJsonString(out, v.direction);
        out.append(",\"speed\":");
        if (v.speed) {
            appendNumber(out, *v.speed);
        } else {
            out.append("null");
        }
        out.append(unit);
        return pieces.pass();
    });
    return whole && pieces.flush();
}

QString writeTidyVehiclesCsvFile(const QString& path, const Database& db,
                                 const TidySurvey& survey, bool bom) {
    DurableFile file(path);
    // Opened before the walk, so a file that cannot be opened returns its reason without reading a
    // vehicle.
    if (const Outcome opened = file.open(); !opened.ok) {
        return opened.why;
    }
    writeTidyVehiclesCsv(db, survey, [&file](QByteArrayView bytes) { return file.write(bytes); },
                         bom);
    return file.commit().why;
}

}  // namespace vimbel
