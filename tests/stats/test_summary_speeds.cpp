// Survey statistics over speeds as a damaged or hand-edited database may
// hold them: missing, fractional, text or far out of range. Each count and
// extreme must be what SQL itself makes of those values.
#include "stats/summary.h"
#include "stats/text_forms.h"
#include "store/schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

const QString kBatch = QStringLiteral("031403-A");

// SQL's own answer for one Summary count or extreme of the batch.
QString sqlAnswer(Database& db, const QString& aggregate, const QString& condition) {
    // Only the batch is bound. The aggregate and the condition go in as SQL text, both through one
    // arg call, so neither is searched for further place markers.
    Statement q(db, QStringLiteral("SELECT %1 FROM Veh_Data WHERE Batch_Number = ?1 %2")
                        .arg(aggregate, condition));
    q.bind(1, kBatch);
    // An aggregate without GROUP BY yields exactly one row even when nothing matches, so the
    // result of the step need not be looked at.
    q.step();
    return countText(q.value(0).toLongLong());
}

}  // namespace

class SummarySpeedsTest : public QObject {
    Q_OBJECT

  private slots:
    void countsAsSqlDoes_data() {
        QTest::addColumn<QVariantList>("speeds");
        // The values lie on both sides of the limit of 35: 30, 33 and 35 are within it and five
        // are over. Only 38 falls above 35 and up to 40, and only 66 above 60. The sum is 342, so
        // the average of the eight is 42.75.
        const QVariantList plain = {30, 33, 35, 38, 41, 47, 52, 66};
        QTest::newRow("whole speeds") << plain;
        QTest::newRow("one missing") << plain + QVariantList{QVariant()};
        QTest::newRow("one fractional") << plain + QVariantList{37.5};
        QTest::newRow("one text") << plain + QVariantList{QStringLiteral("fast")};
        // Five thousand million does not fit in 32 bits, so a maximum carried through an int would
        // differ from SQL's.
        QTest::newRow("one far out of range") << plain + QVariantList{qint64(5000000000)};
    }
    void countsAsSqlDoes() {
        QFETCH(QVariantList, speeds);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        Database db = Database::open(path);
        Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                            "Veh_Direction, Speed, Time, Date) VALUES (?1, ?2, "
                                            "'+', ?3, '22:15', '2003-03-14')"));
        for (int i = 0; i < speeds.size(); ++i) {
            insert.bind(1, kBatch).bind(2, i * 60).bind(3, speeds[i]);
            insert.run();
        }
        // The limit goes in as text. The literals 35, 40 and 60 in the queries below depend on it
        // and must change with it.
        const SummaryRow row = computeSummary(db, {kBatch, "35", "MPH", "03/14/2003", "22:15"});

        QCOMPARE(row.numberUnder, sqlAnswer(db, "count(*)", "AND Speed <= 35"));
        QCOMPARE(row.numberOver, sqlAnswer(db, "count(*)", "AND Speed > 35"));
        QCOMPARE(row.minSpeed, sqlAnswer(db, "min(Speed)", ""));
        QCOMPARE(row.maxSpeed, sqlAnswer(db, "max(Speed)", ""));
        // count(Speed) skips a NULL speed, where count(*) would count its row.
        QCOMPARE(row.totalVehicles, sqlAnswer(db, "count(Speed)", ""));
        QCOMPARE(row.over5, sqlAnswer(db, "count(*)", "AND Speed > 35 AND Speed <= 40"));
        QCOMPARE(row.over26, sqlAnswer(db, "count(*)", "AND Speed > 60"));
        Statement average(db, QStringLiteral("SELECT avg(Speed) FROM Veh_Data "
                                             "WHERE Batch_Number = ?1"));
        average.bind(1, kBatch);
        QVERIFY(average.step());
        QCOMPARE(row.averageSpeed, oneDecimal(average.real(0)));
    }
};

QTEST_GUILESS_MAIN(SummarySpeedsTest)
#include "test_summary_speeds.moc"
