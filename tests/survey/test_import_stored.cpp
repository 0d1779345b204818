// What an import with its statistics stores, held to the values recorded
// when the statistics still read every vehicle back from the database: the
// Veh_Data rows (as a digest) and the Summary row, for a two-day download
// and for records a sign sends rarely. And the Summary the import writes is
// the one the statistics compute from the stored rows, whatever else the
// database already held under the survey's batch number.
#include "site_inputs.h"
#include "stats/survey_import.h"
#include "store/schema.h"
#include "survey/download_format.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A sign's header, the records, and a few approaching vehicles of which the
// end-mark filter and the reader keep some.
QByteArray download(const QByteArray& records) {
    return "LOC CODE: 40217\r\nSTART DATE: 06 /21 /03\r\nSTART TIME: 14 :05\r\n"
           "POSTED LIMIT  : 035\r\nBLINK SPEED: 040\r\nCUT OFF : 040\r\nALARM SPEED:045\r\n"
           "DISPLAY DELAY: 002\r\n*RECS:\r\n" +
           records +
           "190000,+,030,190100,+,031,190200,+,032,190300,+,033,190400,+,034,190500,+,035,"
           "190600,+,036,190700,+,037,\r\nEND OF SURVEY DATA\r\n";
}

ImportInputs inputsFor(const QByteArray& text, const QString& radarMode) {
    return bench::siteInputs(readSignHeader(text), QStringLiteral("A"), radarMode);
}

// Every Veh_Data row of the batch in stored order, each value with its
// storage class, as a SHA-1 in hex.
QByteArray vehicleDigest(Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT Batch_Number, Offset, typeof(Offset), Veh_Direction, "
                                   "Speed, typeof(Speed), Time, Date FROM Veh_Data "
                                   "WHERE Batch_Number = ?1 ORDER BY rowid"));
    q.bind(1, batch);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (q.step()) {
        for (int c = 0; c < q.columnCount(); ++c) {
            hash.addData(q.text(c).toUtf8());
            hash.addData("|");
        }
        hash.addData("\n");
    }
    return hash.result().toHex();
}

QString storedSummary(Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT * FROM Summary WHERE Batch_Number = ?1"));
    q.bind(1, batch);
    QStringList fields;
    if (q.step()) {
        for (int c = 0; c < q.columnCount(); ++c) {
            fields << q.text(c);
        }
    }
    return fields.join(u'|');
}

QString fieldsOf(const SummaryRow& r) {
    return QStringList{r.batchNumber,  r.postedLimit,   r.numberUnder,   r.numberOver,
                       r.avergeOver,   r.minSpeed,      r.maxSpeed,      r.averageSpeed,
                       r.paceLow,      r.paceHigh,      r.paceTotal,     r.pacePercent,
                       r.percentile85, r.totalVehicles, r.totalApproach, r.totalReceeding,
                       r.totalUnknown, r.totalTime,     r.startTime,     r.stopTime,
                       r.startDate,    r.stopDate,      r.over5,         r.over10,
                       r.over15,       r.over20,        r.over25,        r.over26}
        .join(u'|');
}

}  // namespace

class ImportStoredTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        path_ = dir_.filePath(QStringLiteral("%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(path_);
        createEmptyDatabase(path_);
    }

    void storesTheRecordedRowsAndSummary_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("radarMode");
        QTest::addColumn<qint64>("vehicles");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("summary");

        QTest::newRow("two days of traffic")
            << fixture("survey_busy_two_days.svy") << "MPH" << qint64(2993)
            << QByteArray("ff797da21d188aae9f73a01fdcc9c407d2559942")
            << "062103-A|035|1154|1839|40.9|16|59|37.2|32.2|42.2|1783|60 %|44|2993|1458|1457|78|"
               "1 Days, 23 Hrs, 56 Min|02:05 PM|02:01 PM|06/21/03|06/23/03|979|617|211|28|4|0";
        // Blanks in a direction and a speed, a direction of no sign, one
        // outside ASCII, offsets into the next day and one that jumps too far.
        QTest::newRow("records a sign sends rarely")
            << download(
                   "5,+,030,65,-,041,130,?,035,200, + ,0 3 3,300,x,036,400,\xe9,037,"
                   "500,-,000,90000,-,045,180000,+,050,170000,+,020,")
            << "KPH" << qint64(12) << QByteArray("80fa25330d7fb68274e23174c04d3c61fb8580ec")
            << "062103-A|035|7|5|41.8|0|50|32.3|22.3|42.3|8|67 %|38|12|5|3|1|"
               "2 Days, 4 Hrs, 48 Min|02:05 PM|06:53 PM|06/21/03|06/23/03|4|1|0|0|0|0";
        // Past what the statistics count speed by speed: asked in SQL.
        QTest::newRow("a speed past a million")
            << download("5,+,030,65,-,1000005,130,+,035,") << "MPH" << qint64(7)
            << QByteArray("651b7eece9448461a60e0ae6bd55b9acb33cde2f")
            << "062103-A|035|6|1|1000005.0|30|1000005|142885.1|142880.1|142890.1|0|0 %|167890|7|6|"
               "1|0|0 Days, 0 Hrs, 02 Min|02:05 PM|02:07 PM|06/21/03|06/21/03|0|0|0|0|0|1";
    }
    void storesTheRecordedRowsAndSummary() {
        QFETCH(QByteArray, text);
        QFETCH(QString, radarMode);
        QFETCH(qint64, vehicles);
        QFETCH(QByteArray, rows);
        QFETCH(QString, summary);
        QVERIFY(!text.isEmpty());
        QByteArray filtered = text;
        endMarkFilter(filtered);
        const ImportInputs in = inputsFor(filtered, radarMode);
        const ImportResult result = importWithStatistics(path_, in, filtered);
        QCOMPARE(result.outcome, ImportOutcome::Added);
        QCOMPARE(result.vehicles, vehicles);
        Database db = Database::open(path_);
        QCOMPARE(vehicleDigest(db, in.batchNumber), rows);
        QCOMPARE(storedSummary(db, in.batchNumber), summary);
        QCOMPARE(storedSummary(db, in.batchNumber),
                 fieldsOf(computeSummary(db, summaryInputsOf(in))));
    }

    // Rows under the batch number that no Header row names (left by a
    // database repaired from a damaged file) are the survey's to the
    // statistics, as they are to every report.
    void rowsAlreadyUnderTheBatchCountInTheSummary() {
        QByteArray text = download("5,+,030,65,-,041,130,+,035,");
        endMarkFilter(text);
        const ImportInputs in = inputsFor(text, QStringLiteral("MPH"));
        {
            Database db = Database::open(path_);
            Statement q(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                           "Veh_Direction, Speed, Time, Date) "
                                           "VALUES (?1, 7200, '?', 90, '16:05', '2003-06-21')"));
            q.bind(1, in.batchNumber);
            q.run();
        }
        const ImportResult result = importWithStatistics(path_, in, text);
        QVERIFY2(result.outcome == ImportOutcome::Added, qPrintable(result.reason));
        Database db = Database::open(path_);
        const QString summary = storedSummary(db, in.batchNumber);
        QCOMPARE(summary, fieldsOf(computeSummary(db, summaryInputsOf(in))));
        const QStringList fields = summary.split(u'|');
        QCOMPARE(fields.value(6), QStringLiteral("90"));                   // the fastest
        QCOMPARE(fields.value(13), QString::number(result.vehicles + 1));  // vehicles
        QCOMPARE(fields.value(16), QStringLiteral("1"));                   // of unknown direction
        QCOMPARE(fields.value(17), QStringLiteral("0 Days, 2 Hrs, 00 Min"));
    }

  private:
    QTemporaryDir dir_;
    QString path_;
};

QTEST_MAIN(ImportStoredTest)
#include "test_import_stored.moc"
