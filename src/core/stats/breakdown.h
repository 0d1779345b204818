// The traffic-flow tables: vehicles per 15-minute or hour bin of a survey,
// from its start to its stop, with subtotals and a grand total, written as
// the rows of the Breakdown table that the grid and the reports show. The
// table is the program's own (Database::flowTableStore): building one
// writes nothing into the survey database.
#pragma once

#include "base/progress.h"
#include "stats/shown_survey.h"
#include "store/database.h"

#include <QDate>
#include <QString>
#include <vector>

namespace vimbel {

struct BreakdownRow {
    QString cDate;
    QString cTime;
    QString cCount;
    QString cHourTotal;
    bool operator==(const BreakdownRow&) const = default;
};

// The survey and its span: dates "mm/dd/yy" as the panel shows them or
// "mm/dd/yyyy" with the whole year, times "hh:mm AMPM" (a 24-hour "hh:mm" is
// read too). A start with a two-digit year lies in 2000 to 2099; a stop with
// one is the date of that ending nearest the start.
struct FlowSpan {
    QString batchNumber;
    QString startDate;
    QString startTime;
    QString stopDate;
    QString stopTime;
};

// The span of the survey shown, with the whole years of its vehicles' dates:
// the Header's start date gives the century the Summary's dates leave out.
FlowSpan flowSpanOf(const ShownSurvey& survey);

// One bin of a flow table as the grid lays it out: its date and its first
// and last minute of the day, both included.
struct FlowBinBounds {
    QDate date;
    int first = 0;
    int last = 0;
};

// The bins of 15 or 60 minutes of the span in the grid's order, without its
// subtotals: the bins the tables below count. Throws DateTimeError when the
// span's dates or times cannot be read.
std::vector<FlowBinBounds> flowBinBounds(const FlowSpan& span, int binMinutes);

// The rows of a VALUES list of that many bins, (n, date, first, last), each
// bin's four values bound from ?2 on (?1 is the batch number): the bounds a
// statement over a run of bins compares the stored texts with.
QString binBoundsValues(std::size_t bins);

// The server's form of the same bins, all of them in one statement whatever
// the survey's length: a FROM item "bins" with the columns n (from 1, in the
// order given), d, lo and hi, unnested from three arrays bound at ?2, ?3 and
// ?4 by bindServerBins (?1 is the batch number).
QString serverBinsFrom();
void bindServerBins(Statement& q, const std::vector<FlowBinBounds>& bins);

// Empties Breakdown and writes the table in one transaction, so a failure
// part-way leaves Breakdown empty rather than half a table; throws
// StoreError then, and when the span's dates or times cannot be read (in
// which case Breakdown is left as it was). Returns the rows written. The
// progress is told of the bins counted; its cancel leaves Breakdown empty,
// as a failure does, and throws Cancelled.
std::vector<BreakdownRow> buildQuarterHourTable(Database& db, const FlowSpan& span,
                                                const Progress& progress = {});
std::vector<BreakdownRow> buildHourTable(Database& db, const FlowSpan& span,
                                         const Progress& progress = {});

// The Breakdown rows in the order they were added: the table last built on
// this database in this program while a handle on it has been open, else
// the database's own.
std::vector<BreakdownRow> readBreakdown(const Database& db);

}  // namespace vimbel
