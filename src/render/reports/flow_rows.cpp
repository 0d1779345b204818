/*
 * Supplies the rows of a flow report, reusing the stored Breakdown table when it can and
 * rebuilding it when it cannot. buildFlowTable leaves a note of what it built, and flowRowsFor
 * checks the request and the stored rows against that note. The note lives in memory only, so the
 * first request in each run of the program builds the table.
 */
#include "reports/flow_rows.h"

#include <QDir>
#include <optional>

namespace vimbel {

namespace {

// What the last table built in this program was built for, and its rows.
// Another program (or a restored backup) may have changed Breakdown since:
// the rows are compared, not trusted.
struct BuiltTable {
    QString database;
    FlowSpan span;
    FlowBins bins = FlowBins::QuarterHour;
    std::vector<BreakdownRow> rows;
};

std::optional<BuiltTable>& lastBuilt() {
    static std::optional<BuiltTable> built;
    return built;
}

// Makes one spelling of a path, so that a relative and an absolute path to the same place compare
// equal.
QString databaseKey(const Database& db) {
    return QDir::cleanPath(QDir(db.path()).absolutePath());
}

bool sameSpan(const FlowSpan& a, const FlowSpan& b) {
    return a.batchNumber == b.batchNumber && a.startDate == b.startDate &&
           a.startTime == b.startTime && a.stopDate == b.stopDate && a.stopTime == b.stopTime;
}

}  // namespace

std::vector<BreakdownRow> buildFlowTable(Database& db, const FlowSpan& span, FlowBins bins,
                                         const Progress& progress) {
    // Cleared before the build, so that one that throws leaves no note describing a table it may
    // have partly replaced.
    lastBuilt().reset();
    std::vector<BreakdownRow> rows = bins == FlowBins::QuarterHour
                                         ? buildQuarterHourTable(db, span, progress)
                                         : buildHourTable(db, span, progress);
    lastBuilt() = BuiltTable{databaseKey(db), span, bins, rows};
    return rows;
}

std::vector<BreakdownRow> flowRowsFor(Database& db, const FlowSpan& span, FlowBins bins,
                                      const Progress& progress) {
    const std::optional<BuiltTable>& built = lastBuilt();
    // The note is compared before the table is read. An hour report after a quarter-hour one for
    // the same survey fails on the bins and goes straight to a rebuild.
    if (built && built->bins == bins && built->database == databaseKey(db) &&
        sameSpan(built->span, span)) {
        std::vector<BreakdownRow> stored = readBreakdown(db);
        if (stored == built->rows) {
            return stored;
        }
    }
    return buildFlowTable(db, span, bins, progress);
}

}  // namespace vimbel
