// Times the 15-minute traffic-flow table of a long survey: 30 days, 300,000
// vehicles.
#include "stats/breakdown.h"
#include "store/schema.h"
#include "store/stored_forms.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace vimbel;

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    createEmptyDatabase(path);
    Database db = Database::open(path);

    const QString batch = QStringLiteral("060103-A");
    // The start lies seven minutes past the hour, so the survey's bounds fall inside quarter
    // hours, not on their edges.
    const QDateTime start(QDate(2003, 6, 1), QTime(8, 7));
    constexpr int kVehicles = 300000;
    constexpr qint64 kSurveySeconds = 30LL * 24 * 3600;
    {
        // One transaction spares SQLite a commit for each insert. The block ends the statement and
        // the transaction before the timing starts.
        Transaction transaction(db);
        Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                            "Veh_Direction, Speed, Time, Date) "
                                            "VALUES (?1, ?2, '+', ?3, ?4, ?5)"));
        for (int i = 0; i < kVehicles; ++i) {
            // Spreads the vehicles evenly, 8.64 seconds apart: vehicle 1 gets offset 8, vehicle 2
            // gets 17. The product outgrows 32 bits, so it needs the 64-bit kSurveySeconds.
            const qint64 offset = kSurveySeconds * i / kVehicles;
            const QDateTime when = start.addSecs(offset);
            insert.bind(1, batch).bind(2, offset).bind(3, 20 + i % 30);
            insert.bind(4, storedTime(when.time())).bind(5, storedDate(when.date()));
            insert.run();
        }
        transaction.commit();
    }

    // The last vehicle has offset 2591991, which is 08:06:51 on July 1, so the span stops in that
    // vehicle's minute.
    const FlowSpan span{batch, QStringLiteral("06/01/03"), QStringLiteral("08:07 AM"),
                        QStringLiteral("07/01/03"), QStringLiteral("08:06 AM")};
    QElapsedTimer timer;
    timer.start();
    const std::vector<BreakdownRow> rows = buildQuarterHourTable(db, span);
    const qint64 ms = timer.elapsed();
    std::printf("15-minute table: %zu rows, grand total %s, %lld ms\n", rows.size(),
                qPrintable(rows.back().cHourTotal), static_cast<long long>(ms));
    return 0;
}
