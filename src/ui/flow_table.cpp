/*
 * Rebuilds the flow rows through a database connection of its own, then re-reads the Breakdown
 * cursor so that it follows the file.
 */
#include "flow_table.h"

#include "busy_pointer.h"
#include "table_cursor.h"

namespace vimbel {

namespace {

void reread(WindowContext& context, TableCursor* breakdown) {
    if (breakdown == nullptr) {
        return;
    }
    try {
        breakdown->refresh();
    } catch (const StoreError& e) {
        context.messenger.inform(e.message());
    }
}

}  // namespace

bool rebuildFlowTable(WindowContext& context, const ShownSurvey& survey, FlowBins bins,
                      TableCursor* breakdown) {
    if (!survey.selected) {
        context.messenger.inform(noSurveyMessage());
        return false;
    }
    BusyPointer busy;
    try {
        Database db = Database::open(context.shared.databasePath);
        buildFlowTable(db, flowSpanOf(survey), bins);
    } catch (const StoreError& e) {
        // The cursor is re-read after a failure too, so it matches whatever the table now holds.
        // By then db is closed, having gone out of scope with the try block.
        reread(context, breakdown);
        busy.restore();
        context.messenger.inform(
            QStringLiteral("The traffic flow table could not be built.\n%1").arg(e.message()));
        return false;
    }
    reread(context, breakdown);
    return true;
}

}  // namespace vimbel
