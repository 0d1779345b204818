#include "breakdown.h"

#include "stored_forms.h"

#include <QTime>
#include <algorithm>
#include <optional>

namespace vimbel {

namespace {

constexpr int kMinutesPerDay = 24 * 60;
const QString kSeparator = QStringLiteral("--------------------");
const QString kDashes = QStringLiteral("----");

// Minutes after midnight of a shown time, or nothing.
std::optional<int> minuteOfDay(const QString& shown) {
    const QTime time = timeFromShown(shown);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time.hour() * 60 + time.minute();
}

// A shown date, or nothing.
std::optional<QDate> shownDay(const QString& shown, int nearYear) {
    const QDate date = dateFromShown(shown, nearYear);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// "mm/dd/yyyy", the year with all its digits.
QString fullDate(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString clockText(int minuteOfDay) {
    const int m = minuteOfDay % kMinutesPerDay;
    return QStringLiteral("%1:%2")
        .arg(m / 60, 2, 10, QLatin1Char('0'))
        .arg(m % 60, 2, 10, QLatin1Char('0'));
}

QString shownDate(const QDate& date) {
    return date.toString(QStringLiteral("MM/dd/yy"));
}

// A point in time to the minute, so that spans across midnight compare.
qint64 instant(const QDate& date, int minuteOfDay) {
    return date.toJulianDay() * kMinutesPerDay + minuteOfDay;
}

struct Span {
    QString batch;
    QDate startDate;
    int startMinute = 0;
    qint64 stop = 0;
};

Span readSpan(const FlowSpan& span) {
    // Without its whole year a start is taken in 2000 to 2099, as the sign's
    // two-digit years are; the stop is the date nearest the start.
    const auto startDate = shownDay(span.startDate, kTwoDigitYearsNear);
    const auto stopDate = startDate ? shownDay(span.stopDate, startDate->year()) : std::nullopt;
    const auto startTime = minuteOfDay(span.startTime);
    const auto stopTime = minuteOfDay(span.stopTime);
    if (!startDate || !stopDate || !startTime || !stopTime) {
        throw DateTimeError(
            QStringLiteral("The survey's start or stop cannot be read (%1 %2 to %3 %4).")
                .arg(span.startDate, span.startTime, span.stopDate, span.stopTime));
    }
    return {span.batchNumber, *startDate, *startTime, instant(*stopDate, *stopTime)};
}

// Bins counted between two reports of progress.
constexpr qint64 kBinsPerReport = 64;

// How many bins of the given minutes a table from the start's bin to the
// stop holds, near enough for a progress bar.
qint64 binsOf(const Span& span, int binMinutes) {
    const qint64 first = instant(span.startDate, span.startMinute - span.startMinute % binMinutes);
    return std::max<qint64>(1, (span.stop - first) / binMinutes + 1);
}

// Writes one table: counts each bin with the one prepared statement and
// appends the rows in order.
class TableWriter {
  public:
    TableWriter(Database& db, const QString& batch, const Progress& progress, qint64 bins)
        : batch_(batch),
          progress_(progress),
          bins_(bins),
          count_(db, QStringLiteral("SELECT count(*) AS TBlock FROM Veh_Data "
                                    "WHERE Batch_Number = ?1 AND Date = ?2 "
                                    "AND Time >= ?3 AND Time <= ?4")),
          insert_(db, QStringLiteral("INSERT INTO Breakdown (cDate, cTime, cCount, cHourTotal) "
                                     "VALUES (?1, ?2, ?3, ?4)")) {}

    // Counts the vehicles of the bin from its first to its last minute, both
    // included, and appends the bin row.
    qint64 addBin(const QDate& date, int first, int last, bool withDate) {
        if (++binsDone_ % kBinsPerReport == 0) {
            progress_.report(std::min(binsDone_, bins_), bins_);
        }
        count_.bind(1, batch_).bind(2, storedDate(date));
        count_.bind(3, clockText(first)).bind(4, clockText(last));
        count_.step();
        const qint64 vehicles = count_.integer(0);
        count_.reset();
        add({withDate ? shownDate(date) : QString(),
             clockText(first) + QStringLiteral(" - ") + clockText(last + 1),
             QString::number(vehicles), QString()});
        return vehicles;
    }
    void addSubtotal(qint64 sum) { add({QString(), kSeparator, kDashes, QString::number(sum)}); }
    void addGrandTotal(qint64 sum) { add({QString(), QString(), QString(), QString::number(sum)}); }

    std::vector<BreakdownRow> rows() const { return rows_; }

  private:
    void add(const BreakdownRow& row) {
        insert_.bind(1, row.cDate).bind(2, row.cTime).bind(3, row.cCount).bind(4, row.cHourTotal);
        insert_.run();
        rows_.push_back(row);
    }
    QString batch_;
    const Progress& progress_;
    qint64 bins_;
    qint64 binsDone_ = 0;
    Statement count_;
    Statement insert_;
    std::vector<BreakdownRow> rows_;
};

// 15-minute bins from the quarter holding the start; a subtotal closes each
// hour. The table ends with the bin holding the stop, or the empty bin after
// it when the stop falls on a bin's last minute.
std::vector<BreakdownRow> writeQuarterHours(Database& db, const Span& span,
                                            const Progress& progress) {
    TableWriter writer(db, span.batch, progress, binsOf(span, 15));
    QDate day = span.startDate;
    int start = span.startMinute - span.startMinute % 15;
    bool firstOfDay = true;
    qint64 hourSum = 0;
    qint64 grandTotal = 0;
    while (true) {
        hourSum += writer.addBin(day, start, start + 14, firstOfDay);
        firstOfDay = false;
        if ((start + 14) % 60 == 59) {
            writer.addSubtotal(hourSum);
            grandTotal += hourSum;
            hourSum = 0;
        }
        start = (start + 15) % kMinutesPerDay;
        if (start == 0) {
            day = day.addDays(1);
            firstOfDay = true;
        }
        if (instant(day, start) > span.stop + 1) {
            break;
        }
    }
    writer.addSubtotal(hourSum);
    writer.addGrandTotal(grandTotal + hourSum);
    return writer.rows();
}

// Hour bins from the hour holding the start; a subtotal closes each day. The
// table ends with the hour holding the stop.
std::vector<BreakdownRow> writeHours(Database& db, const Span& span, const Progress& progress) {
    TableWriter writer(db, span.batch, progress, binsOf(span, 60));
    QDate day = span.startDate;
    int start = span.startMinute - span.startMinute % 60;
    bool firstOfDay = true;
    qint64 daySum = 0;
    qint64 grandTotal = 0;
    while (true) {
        daySum += writer.addBin(day, start, start + 59, firstOfDay);
        firstOfDay = false;
        start = (start + 60) % kMinutesPerDay;
        if (start == 0) {
            writer.addSubtotal(daySum);
            grandTotal += daySum;
            daySum = 0;
            day = day.addDays(1);
            firstOfDay = true;
        }
        if (instant(day, start) > span.stop) {
            break;
        }
    }
    writer.addSubtotal(daySum);
    writer.addGrandTotal(grandTotal + daySum);
    return writer.rows();
}

void emptyBreakdown(Database& db) {
    db.exec(QStringLiteral("DELETE FROM Breakdown"));
}

// The rollback of a failed or cancelled build brought back the previous
// table, which belongs to another build: whoever shows Breakdown next must
// find it empty.
void emptyAfterRollback(Database& db) {
    try {
        emptyBreakdown(db);
    } catch (const StoreError&) {
    }
}

template <typename Write>
std::vector<BreakdownRow> rebuild(Database& db, const FlowSpan& shown, Write write,
                                  const Progress& progress) {
    const Span span = readSpan(shown);
    try {
        Transaction transaction(db);
        emptyBreakdown(db);
        std::vector<BreakdownRow> rows = write(db, span, progress);
        transaction.commit();
        return rows;
    } catch (const StoreError&) {
        emptyAfterRollback(db);
        throw;
    } catch (const Cancelled&) {
        emptyAfterRollback(db);
        throw;
    }
}

}  // namespace

FlowSpan flowSpanOf(const ShownSurvey& survey) {
    FlowSpan span{survey.batchChoice, survey.summary.startDate, survey.summary.startTime,
                  survey.summary.stopDate, survey.summary.stopTime};
    // Summary keeps two digits of the year; the vehicles were dated from the
    // Header's start date as the finish panel gave it, so that date's year
    // decides the century of the start, and the start's that of the stop.
    const QDate surveyDate = dateFromShown(survey.header.date);
    if (surveyDate.isValid()) {
        if (const auto start = shownDay(span.startDate, surveyDate.year())) {
            span.startDate = fullDate(*start);
            if (const auto stop = shownDay(span.stopDate, start->year())) {
                span.stopDate = fullDate(*stop);
            }
        }
    }
    return span;
}

std::vector<BreakdownRow> buildQuarterHourTable(Database& db, const FlowSpan& span,
                                                const Progress& progress) {
    return rebuild(db, span, writeQuarterHours, progress);
}

std::vector<BreakdownRow> buildHourTable(Database& db, const FlowSpan& span,
                                         const Progress& progress) {
    return rebuild(db, span, writeHours, progress);
}

std::vector<BreakdownRow> readBreakdown(const Database& db) {
    Statement q(db, QStringLiteral("SELECT cDate, cTime, cCount, cHourTotal FROM Breakdown "
                                   "ORDER BY ID"));
    std::vector<BreakdownRow> rows;
    while (q.step()) {
        rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3)});
    }
    return rows;
}

}  // namespace vimbel
