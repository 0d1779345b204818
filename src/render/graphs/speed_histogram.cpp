#include "graphs/speed_histogram.h"

namespace vimbel {

SpeedHistogram speedHistogram(const Database& db, const QString& batchNumber) {
    Statement q(db, QStringLiteral("SELECT Speed, COUNT(*) AS NumCount FROM Veh_Data "
                                   "WHERE Batch_Number = ?1 GROUP BY Speed ORDER BY Speed"));
    q.bind(1, batchNumber);
    SpeedHistogram histogram;
    while (q.step()) {
        ++histogram.resultRows;
        // A vehicle stored without a whole-number speed has no place on the
        // speed axis; it is left out and the rest is drawn.
        const QVariant speed = q.value(QStringLiteral("Speed"));
        if (speed.typeId() != QMetaType::LongLong) {
            continue;
        }
        histogram.rows.push_back({int(speed.toLongLong()), q.integer(QStringLiteral("NumCount"))});
    }
    return histogram;
}

void setSpeedChartTitles(ChartModel& model, const QString& title) {
    model.title = title;
    model.titleTextSize = 140;
    model.verticalTitle = QStringLiteral("Number of Vehicles");
    model.horizontalTitle = QStringLiteral("Measured Vehicle Speed");
    model.axisTitleTextSize = 120;
}

}  // namespace vimbel
