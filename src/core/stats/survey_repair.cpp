/*
 * Brings the Summary rows back into step with the vehicles a rebuilt database still holds. What
 * each survey's Header and first Summary row tell is set against a count of its vehicles; where
 * they disagree and vehicles remain, the statistics are computed again and replace the old row.
 * The changes share one transaction, committed after the last survey, and both entry points hand
 * this step to the repair.
 */
#include "stats/survey_repair.h"

#include "stats/summary.h"

#include <QHash>

#include <optional>

namespace vimbel {

namespace {

// A survey as its Header and its first Summary row tell it.
struct StoredSurvey {
    QString batch;
    SummaryInputs inputs;
    std::optional<qint64> summaryVehicles;  // none: no Summary row left
    // Kept apart from the count, which is also none when a row is there but its total is not a
    // whole number.
    bool hasSummary = false;
};

// Gives one entry for each Header row with a batch number. The left join keeps surveys without a
// Summary, and min(rowid) picks a single row where several share the batch number, so the join
// does not list a survey twice.
QList<StoredSurvey> storedSurveys(Database& db) {
    // The Header gives what the import was told; the Summary's own limit
    // wins where it is left, as it is what the survey was shown against.
    Statement q(db, QStringLiteral(
                        "SELECT h.Batch_Number, h.Violation_Alert, h.Radar_Mode, h.Date, h.Time, "
                        "s.Posted_Limit, s.Total_Vehicles, s.rowid IS NOT NULL "
                        "FROM Header AS h LEFT JOIN Summary AS s ON s.rowid = "
                        "(SELECT min(rowid) FROM Summary WHERE Batch_Number = h.Batch_Number) "
                        "WHERE h.Batch_Number IS NOT NULL ORDER BY h.rowid"));
    QList<StoredSurvey> surveys;
    while (q.step()) {
        StoredSurvey survey;
        survey.batch = q.text(0);
        survey.hasSummary = q.integer(7) != 0;
        const QString limit = survey.hasSummary && !q.isNull(5) ? q.text(5) : q.text(1);
        survey.inputs = {survey.batch, limit, q.text(2), q.text(3), q.text(4)};
        bool number = false;
        const qint64 total = q.text(6).trimmed().toLongLong(&number);
        if (survey.hasSummary && number) {
            survey.summaryVehicles = total;
        }
        surveys.append(survey);
    }
    return surveys;
}

// Rows with a null Speed are not counted. A survey without any row is missing from the hash, and
// the caller reads it as 0.
QHash<QString, qint64> vehiclesKept(Database& db) {
    Statement q(db, QStringLiteral("SELECT Batch_Number, count(Speed) FROM Veh_Data "
                                   "WHERE Batch_Number IS NOT NULL GROUP BY Batch_Number"));
    QHash<QString, qint64> kept;
    while (q.step()) {
        kept.insert(q.text(0), q.integer(1));
    }
    return kept;
}

}  // namespace

void recomputeDamagedSummaries(Database& rebuilt, RepairOutcome& outcome) {
    Transaction transaction(rebuilt);
    const QHash<QString, qint64> kept = vehiclesKept(rebuilt);
    // The counts and the surveys are both read to their end before the first change, so no query
    // is still stepping over Summary when its rows are deleted.
    for (const StoredSurvey& survey : storedSurveys(rebuilt)) {
        const qint64 vehicles = kept.value(survey.batch, 0);
        // A stored 412 with 412 vehicles kept is left alone; 412 with 390 kept goes on, and so
        // does a survey without a readable total.
        if (survey.summaryVehicles && *survey.summaryVehicles == vehicles) {
            continue;
        }
        const QString before = survey.summaryVehicles
                                   ? QStringLiteral(" of %1").arg(*survey.summaryVehicles)
                                   : QString();
        // Must come before computeSummary, which throws for a survey without vehicles.
        if (vehicles == 0) {
            outcome.rebuilt << (survey.hasSummary
                                    ? QStringLiteral("none of the vehicles of %1 could be read, "
                                                     "so its Summary is left as it was before "
                                                     "the damage")
                                    : QStringLiteral("neither the vehicles nor the Summary of %1 "
                                                     "could be read"))
                                   .arg(survey.batch);
            continue;
        }
        SummaryRow row;
        try {
            // Computed before the old row is deleted, so a StoreError leaves that row in place and
            // the loop goes on to the next survey.
            row = computeSummary(rebuilt, survey.inputs);
        } catch (const StoreError& e) {
            outcome.rebuilt << QStringLiteral(
                                   "the Summary of %1 could not be worked out anew "
                                   "(%2), so it is left as it was")
                                   .arg(survey.batch, e.message());
            continue;
        }
        // Deletes all rows of the batch number, not just the first one that was compared, so that
        // the new row is the only one.
        Statement drop(rebuilt, QStringLiteral("DELETE FROM Summary WHERE Batch_Number = ?1"));
        drop.bind(1, survey.batch);
        drop.run();
        writeSummary(rebuilt, row);
        outcome.rebuilt << QStringLiteral(
                               "the Summary of %1 was worked out anew from the %2%3 "
                               "vehicles kept")
                               .arg(survey.batch)
                               .arg(vehicles)
                               .arg(before);
    }
    transaction.commit();
}

RepairOutcome repairSurveys(const MaintainedFiles& files) {
    return repair(files, recomputeDamagedSummaries);
}

RepairOutcome repairSurveys(const QString& folder) {
    return repair(folder, recomputeDamagedSummaries);
}

}  // namespace vimbel
