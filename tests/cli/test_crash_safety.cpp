// A batch import killed part-way, as a power cut or a killed terminal ends
// it: the database stays sound and holds nothing of the survey, and the same
// import afterwards stores it whole.
#include "../ui/app_folder.h"
#include "download_generator.h"
#include "store/database.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace vimbel;

namespace {

const QString kBatch = QStringLiteral("062103-A");

// The killed import and the one after it get these same arguments, so the second is a true repeat
// of the first.
QStringList importArguments(const QString& file, const QString& db) {
    return {"import",     file,          "--db",  db,       "--location",
            "Elm Street", "--direction", "North", "--zone", "School"};
}

// A table name cannot be bound, so it is put into the text. count(*) yields a row even when
// nothing matches, and that row then reads 0.
qint64 rowsOfBatch(Database& db, const char* table) {
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Batch_Number = ?1")
                        .arg(QLatin1String(table)));
    q.bind(1, kBatch);
    q.step();
    return q.integer(0);
}

}  // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT

  private slots:
    void killedImportLeavesNothing() {
        testing::AppFolder folder;
        bench::GeneratorSettings settings;
        // A million vehicles keep the import at work long enough to be caught in the middle; a
        // small survey could be finished before the log has grown.
        settings.vehicles = 1000000;
        settings.days = 7;
        const bench::GeneratedDownload download = bench::generateDownload(settings);
        const QString file = folder.filePath(QStringLiteral("week.svy"));
        {
            // The file is closed at the end of this block, so all of it is on disk before the
            // import reads it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(download.text), download.text.size());
        }
        const QString db = folder.databasePath();

        // Killed once the survey's pages have begun to reach the write-ahead log.
        QProcess import;
        import.start(QStringLiteral(VIMBEL_CLI), importArguments(file, db));
        QVERIFY(import.waitForStarted());
        // SQLite keeps its write-ahead log beside the database under this name.
        const QString wal = db + QStringLiteral("-wal");
        QDeadlineTimer deadline(60000);
        // Waits for 4 MiB of log, the end of the import or 60 seconds, whichever comes first. A
        // new QFileInfo each time reads the size afresh, and a log that does not exist yet counts
        // as 0.
        while (QFileInfo(wal).size() < 4 * 1024 * 1024 && import.state() == QProcess::Running &&
               !deadline.hasExpired()) {
            QTest::qWait(5);
        }
        QVERIFY2(import.state() == QProcess::Running, "the import ended before it could be killed");
        import.kill();
        QVERIFY(import.waitForFinished());
        // A process that ended by itself would report NormalExit, so this proves that the kill
        // struck.
        QCOMPARE(import.exitStatus(), QProcess::CrashExit);

        {
            // Opening the database makes SQLite recover from the log, dropping what was never
            // committed. The block closes the connection again before the second import.
            Database database = Database::open(db);
            Statement check(database, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.step());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
            for (const char* table : {"Header", "Summary", "Veh_Data"}) {
                QCOMPARE(rowsOfBatch(database, table), 0);
            }
        }

        QProcess again;
        again.start(QStringLiteral(VIMBEL_CLI), importArguments(file, db));
        // Five minutes, as this import has to run to its end; the default wait is 30 seconds.
        QVERIFY(again.waitForFinished(300000));
        QCOMPARE(again.exitCode(), 0);
        // The generator's own count of readable records is expected here, not the number of
        // vehicles asked for.
        QCOMPARE(again.readAllStandardOutput(),
                 QByteArray::number(download.readableRecords) + " records added\n");
        Database database = Database::open(db);
        QCOMPARE(rowsOfBatch(database, "Veh_Data"), download.readableRecords);
        QCOMPARE(rowsOfBatch(database, "Header"), 1);
    }
};

QTEST_MAIN(CrashSafetyTest)
#include "test_crash_safety.moc"
