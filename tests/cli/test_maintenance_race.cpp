// Two programs on one survey database, as two desks or a desk and a cron
// job meet there: a long import in one batch program and a maintenance step
// (restore, replace, backup) in another, started at several moments of the
// import; and two backups at once. Whatever the order, no survey a program
// reported stored is lost, and a step either does all of its work or is
// refused and leaves the other program's work alone.
#include "../support/cli_run.h"
#include "../ui/app_folder.h"
#include "download_generator.h"
#include "store/database.h"
#include "store/maintenance_steps.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace vimbel;
using testing::CliRun;

namespace {

const QString kStored = QStringLiteral("062103-A");    // in the database and its backup
const QString kImported = QStringLiteral("062103-B");  // the long import's survey

constexpr qint64 kLongSurvey = 300000;

QString writeDownload(const QString& folder, const QString& name, qint64 vehicles) {
    bench::GeneratorSettings settings;
    settings.vehicles = vehicles;
    settings.days = 7;
    const QString file = QDir(folder).filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return {};
    }
    out.write(bench::generateDownload(settings).text);
    return file;
}

QStringList importArguments(const QString& file, const QString& db, const QString& trailer) {
    return {"import",      file,    "--db",   db,       "--location", "Elm Street",
            "--direction", "North", "--zone", "School", "--trailer",  trailer};
}

QStringList batchesIn(const QString& path) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT Batch_Number FROM Header ORDER BY Batch_Number"));
    QStringList batches;
    while (q.step()) {
        batches << q.text(0);
    }
    return batches;
}

qint64 vehiclesOf(const QString& path, const QString& batch) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT count(*) FROM Veh_Data WHERE Batch_Number = ?1"));
    q.bind(1, batch);
    return q.step() ? q.integer(0) : -1;
}

QString integrityOf(const QString& path) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("PRAGMA integrity_check"));
    return q.step() ? q.text(0) : QString();
}

qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size();
}

// Waits until the file has grown to at least that many bytes while the
// process runs; false when the process ended first.
bool waitForGrowth(const QString& file, qint64 bytes, const QProcess& process) {
    QDeadlineTimer deadline(120000);
    while (sizeOf(file) < bytes) {
        if (process.state() != QProcess::Running || deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(2);
    }
    return true;
}

}  // namespace

class MaintenanceRaceTest : public QObject {
    Q_OBJECT

    QTemporaryDir downloads_;
    QString shortSurvey_;
    QString longSurvey_;
    qint64 longRecords_ = 0;
    // The size of a database holding the long survey: the import's log grows
    // to about as much before it is written into the file.
    qint64 longFileSize_ = 0;

    // A database holding kStored, and its backup holding the same.
    void prepare(const testing::AppFolder& folder) {
        const CliRun stored = testing::runCli(
            importArguments(shortSurvey_, folder.databasePath(), QStringLiteral("A")));
        QCOMPARE(stored.status, 0);
        const CliRun backup = testing::runCli(
            {QStringLiteral("backup"), QStringLiteral("--db"), folder.databasePath()});
        QVERIFY2(backup.status == 0, qPrintable(backup.err));
    }

  private slots:
    void initTestCase() {
        shortSurvey_ = writeDownload(downloads_.path(), QStringLiteral("short.svy"), 2000);
        longSurvey_ = writeDownload(downloads_.path(), QStringLiteral("long.svy"), kLongSurvey);
        QVERIFY(!shortSurvey_.isEmpty() && !longSurvey_.isEmpty());
        testing::AppFolder scratch;
        const CliRun run =
            testing::runCli(importArguments(longSurvey_, scratch.databasePath(), "B"));
        QCOMPARE(run.status, 0);
        longRecords_ = vehiclesOf(scratch.databasePath(), kImported);
        QVERIFY(longRecords_ > kLongSurvey / 2);
        longFileSize_ = sizeOf(scratch.databasePath());
    }

    // The moment is how far the import's log has grown: -1 at the import's
    // very start (before it may have opened the database), else that share
    // of the finished file, in percent.
    void stepBesideALongImport_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("moment");
        for (const char* step : {"restore", "replace", "backup"}) {
            for (const auto& [name, moment] :
                 {std::pair{"at its start", -1}, std::pair{"on its first pages", 0},
                  std::pair{"a quarter stored", 25}, std::pair{"three quarters stored", 75}}) {
                QTest::addRow("%s, %s", step, name) << QString::fromLatin1(step) << moment;
            }
        }
    }
    void stepBesideALongImport() {
        QFETCH(QString, step);
        QFETCH(int, moment);
        testing::AppFolder folder;
        prepare(folder);
        const QString db = folder.databasePath();

        QProcess import;
        import.start(QStringLiteral(VIMBEL_CLI),
                     importArguments(longSurvey_, db, QStringLiteral("B")));
        QVERIFY(import.waitForStarted());
        if (moment >= 0) {
            const qint64 grown = std::max<qint64>(4096, longFileSize_ * moment / 100);
            QVERIFY2(waitForGrowth(db + QStringLiteral("-wal"), grown, import),
                     "the import ended before the moment came");
        }
        // The batch program has no command for the empty database; the
        // test program is the second process then, as the window would be.
        CliRun maintenance;
        if (step == QLatin1String("replace")) {
            try {
                replaceWithEmpty(filesBeside(db));
                maintenance.status = 0;
            } catch (const MaintenanceRefused& e) {
                maintenance.status = 1;
                maintenance.err = e.message();
            } catch (const StoreError& e) {
                maintenance.status = 2;
                maintenance.err = e.message();
            }
        } else {
            maintenance = testing::runCli({step, QStringLiteral("--db"), db});
        }
        const CliRun imported = testing::finishCli(import);

        // The import is never told its survey is stored when it is not.
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        QVERIFY2(maintenance.status == 0 || maintenance.status == 1, qPrintable(maintenance.err));
        if (maintenance.status == 1) {
            QVERIFY2(maintenance.err.contains(QStringLiteral("still open elsewhere")),
                     qPrintable(maintenance.err));
        }
        QStringList expected = {kStored, kImported};
        if (step == QLatin1String("replace") && maintenance.status == 0) {
            expected = {kImported};  // the empty database went in first
        }
        QCOMPARE(batchesIn(db), expected);
        QCOMPARE(vehiclesOf(db, kImported), longRecords_);
        QCOMPARE(integrityOf(db), QStringLiteral("ok"));
        const QString backup = folder.filePath(QStringLiteral("vimbel.bak"));
        QCOMPARE(integrityOf(backup), QStringLiteral("ok"));
        QVERIFY(batchesIn(backup).contains(kStored));
        // Nothing of a step's work is left beside the database.
        QVERIFY(!QFileInfo::exists(db + QStringLiteral(".part")));
        QVERIFY(!QFileInfo::exists(backup + QStringLiteral(".part")));
    }

    // Two backups of a large database at once: the second waits a moment
    // and is refused, or comes after the first; either way the first ends
    // whole and the backup checks out.
    void twoBackupsAtOnce_data() {
        QTest::addColumn<QString>("workFile");  // the second starts once it exists
        QTest::newRow("at once") << QString();
        QTest::newRow("while the compacted copy is written") << QStringLiteral("vimbel.mdb.part");
        QTest::newRow("while the backup is written") << QStringLiteral("vimbel.bak.part");
    }
    void twoBackupsAtOnce() {
        QFETCH(QString, workFile);
        testing::AppFolder folder;
        prepare(folder);
        const QString db = folder.databasePath();
        QCOMPARE(testing::runCli(importArguments(longSurvey_, db, QStringLiteral("B"))).status, 0);
        const QStringList arguments = {QStringLiteral("backup"), QStringLiteral("--db"), db};

        QProcess first;
        first.start(QStringLiteral(VIMBEL_CLI), arguments);
        QVERIFY(first.waitForStarted());
        if (!workFile.isEmpty()) {
            QVERIFY2(waitForGrowth(folder.filePath(workFile), 1, first),
                     "the first backup ended before the moment came");
        }
        const CliRun second = testing::runCli(arguments);
        const CliRun made = testing::finishCli(first);

        // Started together, either may take the database first.
        for (const CliRun* run : {&made, &second}) {
            QVERIFY2(
                run->status == 0 || (run->status == 1 && run->err.contains("still open elsewhere")),
                qPrintable(run->err));
        }
        QVERIFY2(made.status == 0 || (workFile.isEmpty() && second.status == 0),
                 qPrintable(made.err));
        const QString backup = folder.filePath(QStringLiteral("vimbel.bak"));
        QCOMPARE(integrityOf(backup), QStringLiteral("ok"));
        QCOMPARE(batchesIn(backup), (QStringList{kStored, kImported}));
        QCOMPARE(vehiclesOf(backup, kImported), longRecords_);
        QCOMPARE(batchesIn(db), (QStringList{kStored, kImported}));
        QVERIFY(!QFileInfo::exists(db + QStringLiteral(".part")));
        QVERIFY(!QFileInfo::exists(backup + QStringLiteral(".part")));
    }
};

QTEST_GUILESS_MAIN(MaintenanceRaceTest)
#include "test_maintenance_race.moc"
