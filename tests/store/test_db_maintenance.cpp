// Backup, restore, replacement, repair and survey deletion on real database
// files in a temporary application folder.
#include "../ui/app_folder.h"
#include "damaged_database.h"
#include "store/database.h"
#include "store/maintenance_steps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace vimbel;
using testing::bytesOf;
using testing::pageOf;

namespace {

// Stores a complete survey: one Header row, one Summary row and the given number of Veh_Data rows.
// Six vehicles thus make eight rows, the number the deletion test expects back. The database is
// closed again on return, which backup, restore and replace need.
void addSurvey(const QString& path, const QString& batch, int vehicles) {
    Database db = Database::open(path);
    // One transaction around all inserts; without it SQLite would commit each row on its own,
    // which is slow for the surveys of thousands of vehicles below.
    Transaction transaction(db);
    Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Location, "
                                        "Violation_Alert) VALUES (?1, 'Elm St', '035')"));
    header.bind(1, batch).run();
    Statement summary(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Total_Vehicles) "
                                         "VALUES (?1, ?2)"));
    summary.bind(1, batch).bind(2, QString::number(vehicles)).run();
    Statement vehicle(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                         "Veh_Direction, Speed, Time, Date) VALUES (?1, ?2, "
                                         "'+', ?3, '08:15', '2024-01-02')"));
    for (int i = 0; i < vehicles; ++i) {
        // Speeds run from 25 to 44 and start over after twenty vehicles: number 23 gets offset 161
        // and speed 28.
        vehicle.bind(1, batch).bind(2, i * 7).bind(3, 25 + i % 20).run();
    }
    transaction.commit();
}

// Sorted here so that the expected lists can be written in batch order, whatever order the
// database returns.
QStringList batchesIn(const QString& path) {
    Database db = Database::open(path);
    QStringList batches = storedBatchNumbers(db);
    batches.sort();
    return batches;
}

// Gives -1 when the query yields no row, which cannot be mistaken for a real count of 0.
qint64 countOf(const QString& path, const QString& sql) {
    Database db = Database::open(path);
    Statement q(db, sql);
    return q.step() ? q.integer(0) : -1;
}

// Hidden files are listed too, so that a temporary file left behind under a dot name makes a
// comparison fail. The result is sorted by name, and the expected lists have to be in that order.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The rows of every table, read without any index.
QList<TableRows> rowsOf(const QString& path) {
    Database db = Database::open(path);
    QList<TableRows> rows;
    // The order is relied on: the damage test expects Veh_Data at position 1 and compares the
    // lists before and after a repair place by place.
    for (const char* table :
         {"Header", "Veh_Data", "Summary", "Breakdown", "Agency", "Officer", "Radar"}) {
        // SQLite may answer a plain count(*) from an index, because that is smaller than the
        // table. With a damaged table or index the number would then say nothing about the rows
        // themselves.
        Statement q(db, QStringLiteral("SELECT count(*) FROM (SELECT * FROM %1 NOT INDEXED)")
                            .arg(QString::fromLatin1(table)));
        rows.append({QString::fromLatin1(table), q.step() ? q.integer(0) : -1});
    }
    return rows;
}

// Kept in name order, since they are compared directly with what filesIn returns.
const QStringList kWithBackup = {QStringLiteral("vimbel.bak"), QStringLiteral("vimbel.emp"),
                                 QStringLiteral("vimbel.mdb")};
const QStringList kWithoutBackup = {QStringLiteral("vimbel.emp"), QStringLiteral("vimbel.mdb")};

}  // namespace

class DbMaintenanceTest : public QObject {
    Q_OBJECT

  private slots:
    void backupKeepsTheOldFileAndCompactsTheNew() {
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 3);
        backupDatabase(folder.path());
        QCOMPARE(batchesIn(folder.filePath(QStringLiteral("vimbel.bak"))), QStringList{"010224-A"});

        // The second backup replaces the first: it holds the database as it
        // was just before, and the new file is its compacted copy.
        addSurvey(folder.databasePath(), QStringLiteral("010324-B"), 3000);
        addSurvey(folder.databasePath(), QStringLiteral("010424-C"), 1);
        {
            // The block closes this handle before the backup, which refuses a database that is
            // still open.
            Database db = Database::open(folder.databasePath());
            deleteSurvey(db, QStringLiteral("010324-B"));
        }
        backupDatabase(folder.path());
        const QString backup = folder.filePath(QStringLiteral("vimbel.bak"));
        const QStringList expected = {"010224-A", "010424-C"};
        QCOMPARE(batchesIn(backup), expected);
        QCOMPARE(batchesIn(folder.databasePath()), expected);
        // Deleting the 3000 vehicles only marks their pages as free inside the file. The backup
        // keeps those pages, being the old file itself, while the new database was written without
        // them.
        QVERIFY(QFileInfo(folder.databasePath()).size() < QFileInfo(backup).size());
        // The first backup stays beside it under the time it was made.
        const QStringList files = filesIn(folder.path());
        QCOMPARE(files.size(), kWithBackup.size() + 1);
        // The dated name sorts first because '-' comes before '.' in character order, so
        // "vimbel-2024..." stands ahead of "vimbel.bak".
        const QString dated = files.first();
        QVERIFY2(QRegularExpression(QStringLiteral("^vimbel-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.bak$"))
                     .match(dated)
                     .hasMatch(),
                 qPrintable(dated));
        QCOMPARE(batchesIn(folder.filePath(dated)), QStringList{"010224-A"});
    }

    // Twelve backups on twelve days: the last one as vimbel.bak, the ten
    // before it under their dates, the oldest gone. A backup of another
    // century is named and ordered like any other.
    void earlierBackupsAreKeptUnderTheirDates() {
        testing::AppFolder folder;
        const QString backup = folder.filePath(QStringLiteral("vimbel.bak"));
        const QDateTime first(QDate(1999, 12, 25), QTime(2, 30));
        for (int day = 0; day < 12; ++day) {
            // Gives each day a batch of its own, from 010100-A to 010111-A, so the number of
            // batches in a backup tells on which day it was made.
            addSurvey(folder.databasePath(),
                      QStringLiteral("0101%1-A").arg(day, 2, 10, QChar(u'0')), 1);
            backupDatabase(folder.path());
            QFile made(backup);
            // setFileTime works only on an open file. ReadWrite keeps the contents, where
            // WriteOnly alone would empty the backup.
            QVERIFY(made.open(QIODevice::ReadWrite));
            // The next backup takes the dated name from this modification time, so it is set after
            // each backup and before the following one. Day 0 becomes 1999-12-25 and day 11
            // becomes 2000-01-05.
            QVERIFY(made.setFileTime(first.addDays(day), QFileDevice::FileModificationTime));
        }
        const QStringList dated =
            QDir(folder.path())
                .entryList({QStringLiteral("vimbel-*.bak")}, QDir::Files, QDir::Name);
        // Twelve backups leave vimbel.bak from January 5 and eleven older ones, December 25 to
        // January 4. Ten are kept, so the one of December 25 goes and December 26 is now the
        // first.
        QCOMPARE(dated.size(), 10);
        QCOMPARE(dated.first(), QStringLiteral("vimbel-1999-12-26-023000.bak"));
        QCOMPARE(dated.last(), QStringLiteral("vimbel-2000-01-04-023000.bak"));
        // Each holds the database as it was at its backup: one survey more each day.
        QCOMPARE(batchesIn(folder.filePath(dated.last())).size(), 11);
        // The oldest one left was made on day 1, when the surveys of day 0 and day 1 were stored.
        QCOMPARE(batchesIn(folder.filePath(dated.first())).size(), 2);
        QCOMPARE(batchesIn(backup).size(), 12);
    }

    void restoreWithoutBackupChangesNothing() {
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 2);
        // Makes sure that the exception below comes from the missing backup; the database itself
        // is sound and closed.
        QVERIFY(!backupExists(folder.path()));
        QVERIFY_THROWS_EXCEPTION(StoreError, restoreBackup(folder.path()));
        QCOMPARE(batchesIn(folder.databasePath()), QStringList{"010224-A"});
        QCOMPARE(filesIn(folder.path()), kWithoutBackup);
    }

    void restoreBringsBackTheSurveysOfTheBackup_data() {
        QTest::addColumn<QString>("backupName");
        QTest::newRow("as written") << QStringLiteral("vimbel.bak");
        QTest::newRow("other letter case") << QStringLiteral("Vimbel.BAK");
    }
    void restoreBringsBackTheSurveysOfTheBackup() {
        QFETCH(QString, backupName);
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 4);
        backupDatabase(folder.path());
        // The backup is written as vimbel.bak and renamed afterwards, as a copy between systems
        // may do. Both backupExists and restoreBackup have to find it under the other spelling.
        if (backupName != QStringLiteral("vimbel.bak")) {
            QVERIFY(QFile::rename(folder.filePath(QStringLiteral("vimbel.bak")),
                                  folder.filePath(backupName)));
        }
        addSurvey(folder.databasePath(), QStringLiteral("010324-B"), 2);
        {
            Database db = Database::open(folder.databasePath());
            // The database now holds only 010324-B and the backup only 010224-A, so neither a
            // merge nor an untouched file could pass the checks below.
            deleteSurvey(db, QStringLiteral("010224-A"));
        }
        QVERIFY(backupExists(folder.path()));
        restoreBackup(folder.path());
        QCOMPARE(batchesIn(folder.databasePath()), QStringList{"010224-A"});
        // Four vehicles are those of the backup; the two of 010324-B must be gone with their
        // survey.
        QCOMPARE(countOf(folder.databasePath(), QStringLiteral("SELECT count(*) FROM Veh_Data")),
                 4);
        // A restore copies the backup and does not use it up. Three files in the folder also mean
        // that no second backup appeared under the usual spelling.
        QVERIFY(QFile::exists(folder.filePath(backupName)));
        QCOMPARE(filesIn(folder.path()).size(), 3);
    }

    void staleLogOfTheOldFileGoesWithIt() {
        testing::AppFolder folder;
        const QString log = folder.databasePath() + QStringLiteral("-wal");
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 2);
        backupDatabase(folder.path());
        {
            // A log left behind by a handle that never closed.
            Database db = Database::open(folder.databasePath());
            db.exec(QStringLiteral("INSERT INTO Header (Batch_Number) VALUES ('010324-B')"));
            // The log has to be copied while the handle is open: when the last connection closes,
            // SQLite moves the log into the database and deletes it.
            QVERIFY(QFile::copy(log, log + QStringLiteral(".kept")));
        }
        // QFile::rename does not overwrite, so this also shows that the real log was gone. The one
        // put in its place still holds the insert of 010324-B.
        QVERIFY(QFile::rename(log + QStringLiteral(".kept"), log));
        restoreBackup(folder.path());
        // SQLite looks for a log by the name of the database alone. One left here would be taken
        // as part of the restored file when it is next opened.
        QVERIFY(!QFile::exists(log));
        QCOMPARE(batchesIn(folder.databasePath()), QStringList{"010224-A"});
    }

    void replaceLeavesAnEmptyDatabaseThatStillImports() {
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 2);
        const QString empty = folder.filePath(QStringLiteral("vimbel.emp"));
        // Set read-only because a plain copy would take this over and leave a database that no
        // survey can be stored in.
        QFile::setPermissions(empty, QFile::ReadOwner);
        replaceWithEmpty(folder.path());
        QVERIFY(batchesIn(folder.databasePath()).isEmpty());
        QVERIFY(QFileInfo(folder.databasePath()).isWritable());
        addSurvey(folder.databasePath(), QStringLiteral("010524-A"), 1);
        // The settings row comes along with the empty copy, so the new database has its tables and
        // also the one Radar row.
        QCOMPARE(countOf(folder.databasePath(), QStringLiteral("SELECT count(*) FROM Radar")), 1);
        // The survey added above went into the database only; the empty copy stays empty and can
        // serve again.
        QVERIFY(batchesIn(empty).isEmpty());
        QCOMPARE(filesIn(folder.path()), kWithoutBackup);
    }

    void missingEmptyCopyIsReportedAndChangesNothing() {
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 2);
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("vimbel.emp"))));
        try {
            replaceWithEmpty(folder.path());
            QFAIL("replaced without an empty copy");
        } catch (const StoreError& e) {
            // The message has to name the missing file, as that is what the user must put back.
            QVERIFY2(e.message().contains(QStringLiteral("vimbel.emp")), qPrintable(e.message()));
        }
        QCOMPARE(batchesIn(folder.databasePath()), QStringList{"010224-A"});
    }

    void failedBackupLeavesTheDatabaseAsItWas_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("named");
        // The number picks the fault set up in the test, and the text is a part of the message
        // that must come out, compared without regard to letter case.
        QTest::newRow("compaction fails half way") << 0 << QStringLiteral("disk full");
        QTest::newRow("old backup cannot be removed") << 1 << QStringLiteral("vimbel.bak");
        QTest::newRow("a stale copy is in the way") << 2 << QStringLiteral("vimbel.mdb.part");
        QTest::newRow("the database is still open") << 3 << QStringLiteral("still open");
        QTest::newRow("the compacted copy lost rows") << 4 << QStringLiteral("every row");
    }
    void failedBackupLeavesTheDatabaseAsItWas() {
        QFETCH(int, fault);
        QFETCH(QString, named);
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 5);
        // The real compaction is the default; faults 0 and 4 put another function in its place,
        // which backupDatabase then calls.
        Compactor compact = compactInto;
        if (fault == 0) {
            // Leaves a started file at the destination and then throws, as a full disk would. The
            // backup has to pass the message on and clear the half copy away.
            compact = [](const Database&, const QString& destination) {
                QFile half(destination);
                QVERIFY(half.open(QIODevice::WriteOnly));
                half.write("SQLite format 3");
                throw StoreError(QStringLiteral("disk full"));
            };
        } else if (fault == 4) {
            compact = [](const Database& source, const QString& destination) {
                compactInto(source, destination);
                Database copy = Database::open(destination);
                // The copy stays a valid database with one of its five vehicles missing, so a
                // check of its structure finds nothing. Only comparing the rows with the source
                // can tell.
                copy.exec(QStringLiteral("DELETE FROM Veh_Data WHERE rowid = 3"));
            };
        }
        // Declared outside the branches so that the handle of fault 3 stays open until the test
        // ends, through the backup attempt and the checks after it.
        std::optional<Database> holder;
        if (fault == 3) {
            holder.emplace(Database::open(folder.databasePath()));
        } else if (fault == 1 || fault == 2) {
            // Each blocker is a folder with a file in it, because removing a file does not remove
            // a folder and a folder that is not empty resists removal as well.
            const QString blocker =
                folder.filePath(fault == 1 ? QStringLiteral("Vimbel.BAK/survey.txt")
                                           : QStringLiteral("vimbel.mdb.part/survey.txt"));
            QVERIFY(QDir().mkpath(QFileInfo(blocker).path()));
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        try {
            backupDatabase(folder.path(), compact);
            QFAIL("the backup reported success");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(named, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QCOMPARE(countOf(folder.databasePath(), QStringLiteral("SELECT count(*) FROM Veh_Data")),
                 5);
        QCOMPARE(batchesIn(folder.databasePath()), QStringList{"010224-A"});
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("vimbel.bak"))));
        if (fault == 0) {
            // No trace of the half-written copy may remain, nor a backup that was never finished.
            QCOMPARE(filesIn(folder.path()), kWithoutBackup);
        }
    }

    // Damage made as a failing disk makes it: a page of a table, a page of an
    // index, the list of tables. Check names it, backup refuses it and keeps
    // the good backup, repair rebuilds what the rows still hold.
    void damagedFilesThroughCheckBackupAndRepair_data() {
        // An empty object means the list of tables. Otherwise it names the table or index to
        // damage, and child says which of the pages below its first one is hit.
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("child");  // -1: the first page itself
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("lostTables");  // rows lost; "beyond repair"
        QTest::newRow("index page") << QStringLiteral("Veh_Data_Speed") << 1
                                    << QStringLiteral("the index Veh_Data_Speed") << QStringList();
        QTest::newRow("table page")
            << QStringLiteral("Header") << -1 << QStringLiteral("the table Header")
            << QStringList{QStringLiteral("Header")};
        QTest::newRow("table leaf page")
            << QStringLiteral("Veh_Data") << 2 << QStringLiteral("the table Veh_Data")
            << QStringList{QStringLiteral("Veh_Data")};
        QTest::newRow("schema") << QString() << -1 << QStringLiteral("malformed database schema")
                                << QStringList{QStringLiteral("beyond repair")};
    }
    void damagedFilesThroughCheckBackupAndRepair() {
        QFETCH(QString, object);
        QFETCH(int, child);
        QFETCH(QString, named);
        QFETCH(QStringList, lostTables);
        testing::AppFolder folder;
        const QString path = folder.databasePath();
        const QString backup = folder.filePath(QStringLiteral("vimbel.bak"));
        // Thirteen surveys of 530 vehicles make 6890 rows, enough to spread Veh_Data and its speed
        // index over several pages, so that the child pages asked for exist.
        for (int i = 0; i < 13; ++i) {
            addSurvey(path, QStringLiteral("0101%1-A").arg(i, 2, 10, QLatin1Char('0')), 530);
        }
        backupDatabase(folder.path());
        // Kept byte for byte, since a refused backup must not have touched the last good one.
        const QByteArray goodBackup = bytesOf(backup);
        const QList<TableRows> before = rowsOf(path);
        // Confirms the position of Veh_Data in the list along with the number of rows.
        QCOMPARE(before.at(1), (TableRows{QStringLiteral("Veh_Data"), 6890}));

        QByteArray file = bytesOf(path);
        if (object.isEmpty()) {
            // SQLite stores the statement that made each table as plain text, starting on the
            // first page, so the spot can be found by searching the file.
            const qsizetype at = file.indexOf("CREATE TABLE \"Veh_Data\"");
            QVERIFY(at > 0 && at < 4096);
            // Changes sixteen bytes, which is the statement up to and including the first two
            // letters of the table name. XOR with a value other than zero alters every byte it
            // meets, so none stays right by chance.
            for (qsizetype i = at; i < at + 16; ++i) {
                file[i] = char(file.at(i) ^ 0x55);
            }
        } else {
            const qint64 page = pageOf(path, object, child);
            // Page 1 holds the file header and the list of tables; wiping it would be the schema
            // case and not damage to one object.
            QVERIFY(page > 1);
            file = testing::withPageZeroed(path, page);
        }
        QVERIFY(testing::writeBytes(path, file));

        const Inspection found = checkDatabase(filesInFolder(folder.path()));
        QVERIFY(!found.sound());
        // The check has to say which table or index is hit, not merely that something is.
        QVERIFY2(found.damage.join(u' ').contains(named), qPrintable(found.damage.join(u' ')));

        try {
            backupDatabase(folder.path());
            QFAIL("a damaged database was backed up");
        } catch (const MaintenanceRefused& e) {
            QCOMPARE(e.reason(), MaintenanceRefused::Reason::Damaged);
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
            // The refusal also tells the user the way out, by the name of the command.
            QVERIFY2(e.message().contains(QStringLiteral("\"Repair Database\"")),
                     qPrintable(e.message()));
        }
        // Every page as it was; only the file header may note another
        // journal mode.
        QCOMPARE(bytesOf(backup), goodBackup);
        // The header is the first 100 bytes of an SQLite file, hence the comparison from there on.
        QCOMPARE(bytesOf(path).mid(100), file.mid(100));
        QCOMPARE(filesIn(folder.path()), kWithBackup);

        if (lostTables == QStringList{QStringLiteral("beyond repair")}) {
            // With the list of tables unreadable there is nothing to rebuild from. The repair must
            // refuse and leave the damaged file and the good backup as they are, with no third
            // copy beside them.
            QVERIFY_THROWS_EXCEPTION(MaintenanceRefused, repair(folder.path()));
            QCOMPARE(bytesOf(path).mid(100), file.mid(100));
            QCOMPARE(filesIn(folder.path()), kWithBackup);
            return;
        }
        const RepairOutcome outcome = repair(folder.path());
        QVERIFY(outcome.changed());
        // Rows given up are still in the damaged file, kept whole beside the
        // database; an index rebuilt from the rows loses nothing to keep.
        QStringList files = kWithBackup;
        if (!lostTables.isEmpty()) {
            QVERIFY(!outcome.damagedCopy.isEmpty());
            // The copy has to be the file as damaged, not as repaired, so that rows the repair
            // gave up can still be looked for.
            QCOMPARE(bytesOf(outcome.damagedCopy).mid(100), file.mid(100));
            QVERIFY2(repairReport(outcome).contains(QFileInfo(outcome.damagedCopy).fileName()),
                     qPrintable(repairReport(outcome)));
            files.append(QFileInfo(outcome.damagedCopy).fileName());
            // The copy's name contains the time of the repair or the like only as the outcome
            // gives it, so its place in the sorted listing is found by sorting again.
            files.sort();
        } else {
            QVERIFY(outcome.damagedCopy.isEmpty());
        }
        QCOMPARE(filesIn(folder.path()), files);
        QVERIFY(checkDatabase(filesInFolder(folder.path())).sound());
        const QList<TableRows> after = rowsOf(path);
        for (qsizetype i = 0; i < before.size(); ++i) {
            const bool lost = lostTables.contains(before.at(i).table);
            // A damaged table must come back with fewer rows and each other table with exactly the
            // rows it had. The lists are compared by position.
            QVERIFY2(lost ? after.at(i).rows < before.at(i).rows : after.at(i) == before.at(i),
                     qPrintable(describeRows(after)));
            // Works in both directions: a table that lost rows has to be named in the outcome, and
            // one that lost none must not be.
            QCOMPARE(outcome.lost.join(u' ').contains(before.at(i).table), lost);
        }
        if (lostTables.isEmpty()) {
            QVERIFY2(repairReport(outcome).contains(
                         QStringLiteral("the index Veh_Data_Speed was rebuilt")),
                     qPrintable(repairReport(outcome)));
            QCOMPARE(batchesIn(path).size(), 13);
        }
        // A repaired database backs up again.
        backupDatabase(folder.path());
        // The new backup has to hold the repaired rows, so the good one from before the damage is
        // no longer vimbel.bak.
        QCOMPARE(rowsOf(backup), after);
    }

    // Another program has the database open (an import half done, or a handle
    // just left open): restore and replace refuse and change nothing, and
    // the other program's work is kept.
    void restoreAndReplaceRefuseWhileTheDatabaseIsOpenElsewhere_data() {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("writing");
        QTest::newRow("restore during an import") << true << true;
        QTest::newRow("replace during an import") << false << true;
        QTest::newRow("restore beside an open handle") << true << false;
    }
    void restoreAndReplaceRefuseWhileTheDatabaseIsOpenElsewhere() {
        QFETCH(bool, restore);
        QFETCH(bool, writing);
        // The lock has to be held by a separate process, as it would be with another program; a
        // second handle in this test would not show the same thing.
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite.isEmpty()) {
            QSKIP("the sqlite3 shell is needed as the second process");
        }
        testing::AppFolder folder;
        const QString path = folder.databasePath();
        addSurvey(path, QStringLiteral("010224-A"), 4);
        backupDatabase(folder.path());
        addSurvey(path, QStringLiteral("010324-B"), 2);
        // Taken before the shell starts, for the case in which the shell only reads and the file
        // must not change at all.
        const QByteArray file = bytesOf(path);

        QProcess other;
        other.start(sqlite, {path});
        QVERIFY(other.waitForStarted());
        other.write("PRAGMA journal_mode = WAL;\n");
        if (writing) {
            // BEGIN IMMEDIATE takes the write lock at once, and the insert stays uncommitted until
            // the COMMIT sent after the refusal.
            other.write(
                "BEGIN IMMEDIATE;\nINSERT INTO Header (Batch_Number) VALUES ('010524-C');\n");
        } else {
            // The query is finished long before the restore is tried, so all that remains is an
            // idle open handle. That alone must be enough for a refusal.
            other.write("SELECT count(*) FROM Header;\n");
        }
        // The shell's own output waits in its buffer; a file it closes does not.
        const QString held = folder.filePath(QStringLiteral("held.txt"));
        // The shell handles its input in order, so "held" is written only after the statements
        // above have run. Switching the output back closes the file and brings the text to disk.
        other.write(QStringLiteral(".output %1\n.print held\n.output stdout\n").arg(held).toUtf8());
        // Waits up to ten seconds for the mark; starting earlier could find the database not yet
        // in use and let the switch go through.
        QTRY_VERIFY_WITH_TIMEOUT(bytesOf(held).startsWith("held"), 10000);
        QVERIFY(QFile::remove(held));
        try {
            if (restore) {
                restoreBackup(folder.path());
            } else {
                replaceWithEmpty(folder.path());
            }
            QFAIL("the database was switched under another program");
        } catch (const MaintenanceRefused& e) {
            // The reason has to be InUse, which tells this refusal from the one for a damaged
            // file.
            QCOMPARE(e.reason(), MaintenanceRefused::Reason::InUse);
            QVERIFY2(e.message().contains(QStringLiteral("still open elsewhere")),
                     qPrintable(e.message()));
        }
        // The import is finished only now. Had the file been switched, this commit would go to a
        // database no longer under that name and 010524-C would be missing below.
        other.write(writing ? "COMMIT;\n.quit\n" : ".quit\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        QStringList expected = {"010224-A", "010324-B"};
        if (writing) {
            expected << QStringLiteral("010524-C");
        } else {
            // Bytes can be compared only where the shell stored nothing; after a commit the file
            // may differ.
            QCOMPARE(bytesOf(path), file);
        }
        QCOMPARE(batchesIn(path), expected);
        // The backup still holds just the first survey, so the refused call did not renew it
        // either.
        QCOMPARE(batchesIn(folder.filePath(QStringLiteral("vimbel.bak"))), QStringList{"010224-A"});
    }

    // Another program has the database open while the work files of a step
    // of its own lie beside it: a step refused here leaves them as they are.
    void aRefusedStepLeavesAnothersWorkAlone_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("backup") << QStringLiteral("backup");
        QTest::newRow("restore") << QStringLiteral("restore");
        QTest::newRow("replace") << QStringLiteral("replace");
    }
    void aRefusedStepLeavesAnothersWorkAlone() {
        QFETCH(QString, step);
        testing::AppFolder folder;
        const QString path = folder.databasePath();
        addSurvey(path, QStringLiteral("010224-A"), 3);
        backupDatabase(folder.path());
        const QStringList work = {path + QStringLiteral(".part"),
                                  folder.filePath(QStringLiteral("vimbel.bak.part"))};
        for (const QString& file : work) {
            QVERIFY(testing::writeBytes(file, "another program's work"));
        }
        Database other = Database::open(path);
        Statement read(other, QStringLiteral("SELECT count(*) FROM Header"));
        QVERIFY(read.step());
        try {
            if (step == QLatin1String("backup")) {
                backupDatabase(folder.path());
            } else if (step == QLatin1String("restore")) {
                restoreBackup(folder.path());
            } else {
                replaceWithEmpty(folder.path());
            }
            QFAIL("the step went on beside another program");
        } catch (const MaintenanceRefused& e) {
            QCOMPARE(e.reason(), MaintenanceRefused::Reason::InUse);
        }
        for (const QString& file : work) {
            QCOMPARE(bytesOf(file), QByteArray("another program's work"));
        }
    }

    void repairReportsADatabaseBeyondRepair_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("repairable");
        // Empty contents mean that the database is left alone and gets a survey; other contents
        // replace the whole file.
        QTest::newRow("sound") << QByteArray() << true;
        // Without the SQLite header at its start the file cannot be read as a database at all, so
        // no row can be saved.
        QTest::newRow("not a database") << QByteArray(8192, 'x') << false;
    }
    void repairReportsADatabaseBeyondRepair() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, repairable);
        testing::AppFolder folder;
        if (!contents.isEmpty()) {
            QFile file(folder.databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents);
        } else {
            addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 2);
        }
        bool repaired = true;
        try {
            repair(folder.path());
        } catch (const StoreError& e) {
            repaired = false;
            QVERIFY2(e.message().contains(QStringLiteral("vimbel.mdb")), qPrintable(e.message()));
        }
        QCOMPARE(repaired, repairable);
        // Neither outcome may leave anything behind: a sound database needs no copy of a damaged
        // one, and a hopeless file stays where it is.
        QCOMPARE(filesIn(folder.path()), kWithoutBackup);
    }

    void deletionRemovesExactlyOneSurvey_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("removed");
        const QStringList both = {"010224-A", "010324-B"};
        // Eight rows are one in Header, one in Summary and six in Veh_Data.
        QTest::newRow("stored batch") << QStringLiteral("010224-A") << QStringList{"010324-B"} << 8;
        QTest::newRow("empty choice") << QString() << both << 0;
        QTest::newRow("unknown batch") << QStringLiteral("123199-Z") << both << 0;
        // Batch numbers are compared exactly when deleting, so 010224-a matches nothing and both
        // surveys stay.
        QTest::newRow("other letter case") << QStringLiteral("010224-a") << both << 0;
        QTest::newRow("header only") << QStringLiteral("010324-B") << QStringList{"010224-A"} << 1;
    }
    void deletionRemovesExactlyOneSurvey() {
        QFETCH(QString, choice);
        QFETCH(QStringList, left);
        QFETCH(int, removed);
        testing::AppFolder folder;
        addSurvey(folder.databasePath(), QStringLiteral("010224-A"), 6);
        // This handle stays open to the end; the helpers below open their own and see the deletion
        // only once it is committed.
        Database db = Database::open(folder.databasePath());
        // A survey whose import stopped after its Header row.
        db.exec(
            QStringLiteral("INSERT INTO Header (Batch_Number) VALUES ('010324-B');"
                           "INSERT INTO Breakdown (cDate) VALUES ('01/02/24')"));
        // The return value counts the rows removed over the tables, so the survey with only a
        // Header row gives 1 and a choice that matches nothing gives 0.
        QCOMPARE(deleteSurvey(db, choice), removed);
        QCOMPARE(batchesIn(folder.databasePath()), left);
        const qint64 vehicles =
            countOf(folder.databasePath(), QStringLiteral("SELECT count(*) FROM Veh_Data"));
        const qint64 summaries =
            countOf(folder.databasePath(), QStringLiteral("SELECT count(*) FROM Summary"));
        // The vehicles and the summary row belong to 010224-A alone and go only with it: 6 and 1
        // while it is stored, otherwise 0 and 0.
        QCOMPARE(vehicles, left.contains(QStringLiteral("010224-A")) ? 6 : 0);
        QCOMPARE(summaries, left.contains(QStringLiteral("010224-A")) ? 1 : 0);
        // Holds for every choice, the empty one included, which must not be taken to mean rows
        // without a batch.
        QCOMPARE(countOf(folder.databasePath(), QStringLiteral("SELECT count(*) FROM Breakdown")),
                 1);
    }
};

QTEST_MAIN(DbMaintenanceTest)
#include "test_db_maintenance.moc"
