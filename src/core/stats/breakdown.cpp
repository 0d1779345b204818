#include "stats/breakdown.h"

#include "store/stored_forms.h"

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

// How many bins of the given minutes a table from the start's bin to the
// stop holds, near enough for a progress bar.
qint64 binsOf(const Span& span, int binMinutes) {
    const qint64 first = instant(span.startDate, span.startMinute - span.startMinute % binMinutes);
    return std::max<qint64>(1, (span.stop - first) / binMinutes + 1);
}

// One row of a table as laid out before anything is counted: a bin from its
// first to its last minute (both included), or the subtotal of the bins
// since the last one, or the grand total that ends the table.
struct PlannedRow {
    enum class Kind : quint8 { Bin, Subtotal, GrandTotal };
    Kind kind = Kind::Bin;
    QDate date;
    int first = 0;
    int last = 0;
    bool withDate = false;
};

class TablePlan {
  public:
    explicit TablePlan(qint64 bins) { rows_.reserve(std::size_t(bins + bins / 4 + 2)); }
    void addBin(const QDate& date, int first, int last, bool withDate) {
        rows_.push_back({PlannedRow::Kind::Bin, date, first, last, withDate});
    }
    void addSubtotal() { rows_.push_back({PlannedRow::Kind::Subtotal, {}, 0, 0, false}); }
    void addGrandTotal() { rows_.push_back({PlannedRow::Kind::GrandTotal, {}, 0, 0, false}); }
    const std::vector<PlannedRow>& rows() const { return rows_; }

  private:
    std::vector<PlannedRow> rows_;
};

// 15-minute bins from the quarter holding the start; a subtotal closes each
// hour. The table ends with the bin holding the stop, or the empty bin after
// it when the stop falls on a bin's last minute.
TablePlan planQuarterHours(const Span& span) {
    TablePlan plan(binsOf(span, 15));
    QDate day = span.startDate;
    int start = span.startMinute - span.startMinute % 15;
    bool firstOfDay = true;
    while (true) {
        plan.addBin(day, start, start + 14, firstOfDay);
        firstOfDay = false;
        if ((start + 14) % 60 == 59) {
            plan.addSubtotal();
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
    plan.addSubtotal();
    plan.addGrandTotal();
    return plan;
}

// Hour bins from the hour holding the start; a subtotal closes each day. The
// table ends with the hour holding the stop.
TablePlan planHours(const Span& span) {
    TablePlan plan(binsOf(span, 60));
    QDate day = span.startDate;
    int start = span.startMinute - span.startMinute % 60;
    bool firstOfDay = true;
    while (true) {
        plan.addBin(day, start, start + 59, firstOfDay);
        firstOfDay = false;
        start = (start + 60) % kMinutesPerDay;
        if (start == 0) {
            plan.addSubtotal();
            day = day.addDays(1);
            firstOfDay = true;
        }
        if (instant(day, start) > span.stop) {
            break;
        }
    }
    plan.addSubtotal();
    plan.addGrandTotal();
    return plan;
}

// Every how many bins the count tells its watcher how far it is.
constexpr qint64 kBinsPerReport = 64;

// Bins counted by one statement, which is prepared once and run again for
// each run of bins: a month of 15-minute bins takes 24 runs. More bins a
// statement cost more to prepare than they save (the engine looks each
// numbered value up among those before it).
constexpr std::size_t kBinsPerStatement = 128;

// The counting statement for that many bins: each bin's bounds bound as
// values, and for each, in order, its vehicles counted in the date and time
// index, compared in SQL as the store compares them.
QString countingSql(std::size_t bins) {
    return QStringLiteral(
               "WITH bins (n, d, lo, hi) AS (VALUES %1) "
               "SELECT bins.n, (SELECT count(*) FROM Veh_Data WHERE Batch_Number = ?1 "
               "AND Date = bins.d AND Time >= bins.lo AND Time <= bins.hi) "
               "FROM bins ORDER BY bins.n")
        .arg(binBoundsValues(bins));
}

// The counting statement of the server: every bin at once, each a count in
// the date and time index, compared as the file's count compares them.
QString serverCountingSql() {
    return QStringLiteral(
               "SELECT bins.n - 1, (SELECT count(*) FROM Veh_Data WHERE Batch_Number = ?1 "
               "AND Date = bins.d AND Time >= bins.lo AND Time <= bins.hi) FROM ") +
           serverBinsFrom() + QStringLiteral(" ORDER BY bins.n");
}

// The vehicles of each bin of the plan, in order: the vehicles of its date
// whose time lies from its first to its last minute, both included, as the
// stored texts compare (a time with seconds after the last minute, or
// without its leading zero, is in no bin). A few statements whatever the
// survey's length, each a count in the index per bin; on a server, one.
std::vector<qint64> countBins(const Database& db, const Span& span, const TablePlan& plan,
                              const Progress& progress) {
    struct Bounds {
        QString date;
        QString first;
        QString last;
    };
    std::vector<Bounds> bins;
    std::vector<FlowBinBounds> serverBins;
    const bool server = db.isServer();
    for (const PlannedRow& row : plan.rows()) {
        if (row.kind != PlannedRow::Kind::Bin) {
            continue;
        }
        if (server) {
            serverBins.push_back({row.date, row.first, row.last});
        } else {
            bins.push_back({storedDate(row.date), clockText(row.first), clockText(row.last)});
        }
    }
    const qint64 binCount = qint64(server ? serverBins.size() : bins.size());
    std::vector<qint64> counts(std::size_t(binCount), 0);
    qint64 told = 0;
    const auto take = [&](const Statement& q) {
        const qint64 n = q.integer(0);
        if (n >= 0 && n < binCount) {
            counts[std::size_t(n)] = q.integer(1);
        }
        if (n + 1 - told >= kBinsPerReport) {
            told = n + 1;
            progress.report(told, binCount);
        }
    };
    if (server) {
        Statement q(db, serverCountingSql());
        q.bind(1, span.batch);
        bindServerBins(q, serverBins);
        while (q.step()) {
            take(q);
        }
        progress.report(binCount, binCount);
        return counts;
    }
    std::optional<Statement> whole;  // for a full run of bins, kept for the next
    for (std::size_t from = 0; from < bins.size(); from += kBinsPerStatement) {
        const std::size_t size = std::min(kBinsPerStatement, bins.size() - from);
        std::optional<Statement> last;
        if (size == kBinsPerStatement && !whole) {
            whole.emplace(db, countingSql(size));
        } else if (size < kBinsPerStatement) {
            last.emplace(db, countingSql(size));
        }
        Statement& q = size == kBinsPerStatement ? *whole : *last;
        q.reset();
        q.bind(1, span.batch);
        for (std::size_t i = 0; i < size; ++i) {
            const Bounds& bin = bins[from + i];
            const int at = 2 + 4 * int(i);
            q.bind(at, qint64(from + i)).bind(at + 1, bin.date);
            q.bind(at + 2, bin.first).bind(at + 3, bin.last);
        }
        while (q.step()) {
            take(q);
        }
    }
    progress.report(binCount, binCount);
    return counts;
}

// Appends the rows of the plan to Breakdown with their counts, the
// subtotals and the grand total, and gives them: a prepared insert on a
// file, one COPY on a server, whatever the table's length.
std::vector<BreakdownRow> writeTable(Database& db, const TablePlan& plan,
                                     const std::vector<qint64>& counts) {
    BulkInsert insert(db, QStringLiteral("Breakdown"),
                      {QStringLiteral("cDate"), QStringLiteral("cTime"), QStringLiteral("cCount"),
                       QStringLiteral("cHourTotal")});
    std::vector<BreakdownRow> rows;
    rows.reserve(plan.rows().size());
    std::size_t bin = 0;
    qint64 sum = 0;
    qint64 total = 0;
    for (const PlannedRow& planned : plan.rows()) {
        BreakdownRow row;
        switch (planned.kind) {
            case PlannedRow::Kind::Bin: {
                const qint64 vehicles = counts[bin++];
                sum += vehicles;
                row = {
                    planned.withDate ? shownDate(planned.date) : QString(),
                    clockText(planned.first) + QStringLiteral(" - ") + clockText(planned.last + 1),
                    QString::number(vehicles), QString()};
                break;
            }
            case PlannedRow::Kind::Subtotal:
                row = {QString(), kSeparator, kDashes, QString::number(sum)};
                total += sum;
                sum = 0;
                break;
            case PlannedRow::Kind::GrandTotal:
                row = {QString(), QString(), QString(), QString::number(total + sum)};
                break;
        }
        insert.bind(1, row.cDate).bind(2, row.cTime).bind(3, row.cCount).bind(4, row.cHourTotal);
        insert.add();
        rows.push_back(std::move(row));
    }
    insert.finish();
    return rows;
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

template <typename Plan>
std::vector<BreakdownRow> rebuild(Database& db, const FlowSpan& shown, Plan plan,
                                  const Progress& progress) {
    const Span span = readSpan(shown);
    // The table goes where the program keeps its flow tables, never into
    // the survey file: reading a survey on a full disk or from a folder
    // that cannot be written builds it all the same.
    std::optional<Database> store = db.flowTableStore(true);
    Database& table = store ? *store : db;
    try {
        // Counted on the survey's own handle, so inside its transaction the
        // vehicles it has stored and not yet committed are counted too.
        const TablePlan planned = plan(span);
        const std::vector<qint64> counts = countBins(db, span, planned, progress);
        Transaction transaction(table);
        emptyBreakdown(table);
        std::vector<BreakdownRow> rows = writeTable(table, planned, counts);
        transaction.commit();
        return rows;
    } catch (const StoreError&) {
        emptyAfterRollback(table);
        throw;
    } catch (const Cancelled&) {
        emptyAfterRollback(table);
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

QString binBoundsValues(std::size_t bins) {
    QStringList values;
    values.reserve(qsizetype(bins));
    for (std::size_t i = 0; i < bins; ++i) {
        const int at = 2 + 4 * int(i);
        values << QStringLiteral(
                      "(CAST(?%1 AS INTEGER), CAST(?%2 AS TEXT), CAST(?%3 AS TEXT), "
                      "CAST(?%4 AS TEXT))")
                      .arg(at)
                      .arg(at + 1)
                      .arg(at + 2)
                      .arg(at + 3);
    }
    return values.join(QLatin1String(", "));
}

namespace {

// An array of texts as the server reads one: each element quoted, with a
// backslash before a quote or a backslash inside it.
QString textArray(const QStringList& texts) {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            out += u',';
        }
        out += u'"';
        for (const QChar c : texts[i]) {
            if (c == u'"' || c == u'\\') {
                out += u'\\';
            }
            out += c;
        }
        out += u'"';
    }
    return out + u'}';
}

}  // namespace

QString serverBinsFrom() {
    return QStringLiteral(
        "unnest(CAST(?2 AS TEXT[]), CAST(?3 AS TEXT[]), CAST(?4 AS TEXT[])) "
        "WITH ORDINALITY AS bins (d, lo, hi, n)");
}

void bindServerBins(Statement& q, const std::vector<FlowBinBounds>& bins) {
    QStringList dates;
    QStringList firsts;
    QStringList lasts;
    dates.reserve(qsizetype(bins.size()));
    firsts.reserve(qsizetype(bins.size()));
    lasts.reserve(qsizetype(bins.size()));
    for (const FlowBinBounds& bin : bins) {
        dates << storedDate(bin.date);
        firsts << clockText(bin.first);
        lasts << clockText(bin.last);
    }
    q.bind(2, textArray(dates)).bind(3, textArray(firsts)).bind(4, textArray(lasts));
}

std::vector<FlowBinBounds> flowBinBounds(const FlowSpan& span, int binMinutes) {
    const Span read = readSpan(span);
    const TablePlan plan = binMinutes == 60 ? planHours(read) : planQuarterHours(read);
    std::vector<FlowBinBounds> bins;
    bins.reserve(plan.rows().size());
    for (const PlannedRow& row : plan.rows()) {
        if (row.kind == PlannedRow::Kind::Bin) {
            bins.push_back({row.date, row.first, row.last});
        }
    }
    return bins;
}

std::vector<BreakdownRow> buildQuarterHourTable(Database& db, const FlowSpan& span,
                                                const Progress& progress) {
    return rebuild(db, span, planQuarterHours, progress);
}

std::vector<BreakdownRow> buildHourTable(Database& db, const FlowSpan& span,
                                         const Progress& progress) {
    return rebuild(db, span, planHours, progress);
}

std::vector<BreakdownRow> readBreakdown(const Database& db) {
    const std::optional<Database> store = db.flowTableStore(false);
    Statement q(store ? *store : db,
                QStringLiteral("SELECT cDate, cTime, cCount, cHourTotal FROM Breakdown "
                               "ORDER BY ID"));
    std::vector<BreakdownRow> rows;
    while (q.step()) {
        rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3)});
    }
    return rows;
}

}  // namespace vimbel
