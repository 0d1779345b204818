/*
 * Reads one batch from the survey database and turns it into the texts that are shown and into
 * tables for CSV export. readShownSurvey fills the Header and Summary rows by matching column
 * names to members, while vehicleTable and flowTable build rows whose order must match their
 * captions. Stored dates and times are reformatted only for the vehicle table.
 */
#include "stored_survey.h"

#include "stored_forms.h"
#include "text_forms.h"

namespace vimbel {

namespace {

// The first row of the table with the batch into its members; a row left
// empty when no row has the batch. Returns whether one had it.
template <typename Row>
bool readFirstRow(const Database& db, const QString& table, const QString& batchNumber,
                  std::span<const RowColumn<Row>> columns, Row& row) {
    // Table names cannot be bound as parameters, so the name is quoted into the text and only the
    // batch is bound. If several rows have the batch, the lowest rowid wins.
    Statement q(db, QStringLiteral("SELECT * FROM %1 WHERE Batch_Number = ?1 ORDER BY rowid "
                                   "LIMIT 1")
                        .arg(quoteIdentifier(table)));
    q.bind(1, batchNumber);
    if (!q.step()) {
        return false;
    }
    for (int i = 0; i < q.columnCount(); ++i) {
        const QString name = q.columnName(i);
        for (const RowColumn<Row>& column : columns) {
            // Matching by name, case included, makes the column order of the table irrelevant.
            // Columns without a member are skipped, and members without a column keep their value.
            if (name == QLatin1String(column.name)) {
                row.*column.member = q.value(i).toString();
            }
        }
    }
    return true;
}

// The name a report is prepared for or by: the list's first entry.
QString firstName(const Database& db, const QString& table, const QString& field) {
    Statement q(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1")
                        .arg(quoteIdentifier(field), quoteIdentifier(table)));
    return q.step() ? q.value(0).toString() : QString();
}

// A text that does not parse as a time is shown as stored instead of being blanked; shownDate does
// the same for dates.
QString shownTime(const QString& stored) {
    const QTime time = timeFromStored(stored);
    return time.isValid() ? clockTime(time) : stored;
}

QString shownDate(const QString& stored) {
    const QDate date = dateFromStored(stored);
    return date.isValid() ? shortDate(date) : stored;
}

}  // namespace

std::optional<ShownSurvey> readShownSurvey(const Database& db, const QString& batchNumber) {
    ShownSurvey survey;
    if (!readFirstRow(db, QStringLiteral("Header"), batchNumber, headerColumns(), survey.header)) {
        return std::nullopt;
    }
    survey.selected = true;
    survey.batchChoice = batchNumber;
    // The result is ignored on purpose: a batch needs a Header row to be found, but one without a
    // Summary row is still shown, with that part left as it was initialised.
    readFirstRow(db, QStringLiteral("Summary"), batchNumber, summaryColumns(), survey.summary);
    survey.agency = firstName(db, QStringLiteral("Agency"), QStringLiteral("Admin_Agency"));
    survey.officer = firstName(db, QStringLiteral("Officer"), QStringLiteral("Admin_Officer"));
    return survey;
}

CsvTable vehicleTable(const Database& db, const QString& batchNumber) {
    CsvTable table;
    table.header = {QStringLiteral("Offset"), QStringLiteral("Veh_Direction"),
                    QStringLiteral("Speed"), QStringLiteral("Time"), QStringLiteral("Date")};
    // The columns are read by position below, so this list, the captions and the pushed fields
    // must keep the same order.
    Statement q(db, QStringLiteral("SELECT Offset, Veh_Direction, Speed, Time, Date FROM Veh_Data "
                                   "WHERE Batch_Number = ?1 ORDER BY rowid"));
    q.bind(1, batchNumber);
    while (q.step()) {
        table.rows.push_back({q.value(0).toString(), q.text(1), q.value(2).toString(),
                              shownTime(q.text(3)), shownDate(q.text(4))});
    }
    return table;
}

QStringList flowTableCaptions() {
    return {QStringLiteral("Date"), QStringLiteral("Time Span"), QStringLiteral("Veh Count"),
            QStringLiteral("Hour Total")};
}

CsvTable flowTable(const std::vector<BreakdownRow>& rows) {
    CsvTable table;
    table.header = flowTableCaptions();
    table.rows.reserve(rows.size());
    for (const BreakdownRow& row : rows) {
        // Same order as flowTableCaptions(); subtotal and grand total rows pass through like any
        // other.
        table.rows.push_back({row.cDate, row.cTime, row.cCount, row.cHourTotal});
    }
    return table;
}

}  // namespace vimbel
