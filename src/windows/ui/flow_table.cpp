/*
 * Builds the traffic flow rows of the selected survey behind a progress box and then re-reads the
 * cursor on them. The re-reading follows a success, a store error and a cancel alike, so that what
 * is shown matches what the table then holds.
 */
#include "ui/flow_table.h"

#include "store/table_cursor.h"
#include "window_base/progress_box.h"

#include <QApplication>

namespace vimbel {

namespace {

// Does nothing without a cursor. A failed refresh is told here and goes no further, so
// rebuildFlowTable() still returns true for a table that was built.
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
    ProgressBox box(QApplication::activeWindow(),
                    QStringLiteral("Building the traffic flow table..."));
    try {
        Database db = Database::open(context.shared.databasePath);
        buildFlowTable(db, flowSpanOf(survey), bins, box.progress());
    } catch (const StoreError& e) {
        reread(context, breakdown);
        box.close();
        context.messenger.inform(
            QStringLiteral("The traffic flow table could not be built.\n%1").arg(e.message()));
        return false;
    } catch (const Cancelled&) {
        // Breakdown is left empty, and the grid shows it so.
        reread(context, breakdown);
        box.close();
        context.messenger.inform(
            QStringLiteral("Traffic flow table cancelled: the table is left empty."));
        return false;
    }
    reread(context, breakdown);
    return true;
}

}  // namespace vimbel
