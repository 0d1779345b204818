// The batch program's maintenance commands as cron runs them: their status
// and one line for every refusal, and the full disk, in a small tmpfs of a
// private mount namespace, that must leave the database and the old backup
// as they were and be told as what it is.
#include "../ui/app_folder.h"
#include "cli_run.h"
#include "damaged_database.h"
#include "database.h"
#include "db_maintenance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using testing::bytesOf;

namespace {

using Run = vimbel::testing::CliRun;

Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

// Thirteen surveys of 530 vehicles each, backed up, and one more since.
void fillWithSurveys(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("vimbel.mdb"));
    // The handle lives for one call only, so none of these is open when backupDatabase() works on
    // the folder.
    const auto add = [&](int number) {
        Database db = Database::open(path);
        Transaction transaction(db);
        // The number is padded to two digits: 3 gives 010103-A and 13 gives 010113-A. The batches
        // therefore stay distinct and of equal length.
        const QString batch = QStringLiteral("0101%1-A").arg(number, 2, 10, QLatin1Char('0'));
        Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number) VALUES (?1)"));
        header.bind(1, batch).run();
        Statement vehicle(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Speed, "
                                             "Time, Date) VALUES (?1, ?2, ?3, '08:15', "
                                             "'2024-01-02')"));
        for (int i = 0; i < 530; ++i) {
            // Offsets run from 0 to 529 and speeds repeat from 20 to 49: i = 29 gives 49 and i =
            // 30 starts again at 20.
            vehicle.bind(1, batch).bind(2, i).bind(3, 20 + i % 30).run();
        }
        transaction.commit();
    };
    // The counts checked later come from here: the database ends with 14 surveys and 14 * 530 =
    // 7420 vehicles, the backup with 13 surveys. Changing a number here means changing the
    // expected texts and line counts too.
    for (int i = 0; i < 13; ++i) {
        add(i);
    }
    backupDatabase(folder);
    add(13);
}

void damageAnIndex(const QString& path) {
    // Page 1 holds the file header, so the index page must lie beyond it. Only a page of the index
    // is zeroed and the rows stay whole, which is what lets a repair rebuild the index from them.
    const qint64 page = testing::pageOf(path, QStringLiteral("Veh_Data_Speed"), 1);
    QVERIFY(page > 1);
    QVERIFY(testing::writeBytes(path, testing::withPageZeroed(path, page)));
}

}  // namespace

// The tests share no state: each data row fills a folder of its own, so a row may damage or
// replace its database without touching the next one.
class CliMaintenanceTest : public QObject {
    Q_OBJECT

  private slots:
    void commandsTellTheirOutcomeByStatus_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");  // in the output, or for a refusal in the one line
        // 14 headers and 14 * 530 = 7420 vehicles, as fillWithSurveys() leaves them.
        QTest::newRow("check, sound") << QStringList{"check"} << false << 0
                                      << QStringLiteral(
                                             "no damage found (Header 14, Veh_Data "
                                             "7420");
        QTest::newRow("check, damaged") << QStringList{"check"} << true << 1
                                        << QStringLiteral("the index Veh_Data_Speed is damaged");
        QTest::newRow("backup, sound") << QStringList{"backup"} << false << 0
                                       << QStringLiteral("Backup and compacting are complete.");
        QTest::newRow("backup, damaged") << QStringList{"backup"} << true << 1
                                         << QStringLiteral("Use \"Repair Database\" first");
        QTest::newRow("repair, damaged index")
            << QStringList{"repair"} << true << 0
            << QStringLiteral("the index Veh_Data_Speed was rebuilt from the rows");
        QTest::newRow("restore") << QStringList{"restore"} << false << 0
                                 << QStringLiteral("now holds the backup");
        // The name other.mdb is a marker that the test replaces with a full path. The copy made
        // there has no backup beside it, and the message shows that the backup's name follows the
        // database's name.
        QTest::newRow("restore, no backup") << QStringList{"restore", "--db", "other.mdb"} << false
                                            << 1 << QStringLiteral("other.bak does not exist");
        QTest::newRow("unknown option") << QStringList{"check", "--fast"} << false << 1
                                        << QStringLiteral("check: Unknown option 'fast'");
    }
    void commandsTellTheirOutcomeByStatus() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, damaged);
        QFETCH(int, status);
        QFETCH(QString, said);
        testing::AppFolder folder;
        fillWithSurveys(folder.path());
        if (damaged) {
            // Done after the fill, so the backup was taken from the sound database and only the
            // database itself is damaged.
            damageAnIndex(folder.databasePath());
        }
        if (arguments.contains(QStringLiteral("other.mdb"))) {
            QVERIFY(
                QFile::copy(folder.databasePath(), folder.filePath(QStringLiteral("other.mdb"))));
            // The marker is the last argument and gives way to the real path. The other rows name
            // no database, so --db is appended for them.
            arguments.last() = folder.filePath(QStringLiteral("other.mdb"));
        } else {
            arguments << QStringLiteral("--db") << folder.databasePath();
        }
        // Read before the command runs, because a refusal must leave the old backup byte for byte.
        // A successful backup replaces it, so the comparison is made for refusals only.
        const QByteArray backup = bytesOf(folder.filePath(QStringLiteral("vimbel.bak")));
        const Run run = cli(arguments);
        QCOMPARE(run.status, status);
        if (status == 0) {
            QVERIFY2(run.outText().contains(said), qPrintable(run.outText()));
            QVERIFY(run.err.isEmpty());
        } else {
            QVERIFY2(run.err.contains(said), qPrintable(run.err));
            // Exactly one line end: cron mails whatever is printed, and a refusal has to fit in
            // one line.
            QCOMPARE(run.err.count(u'\n'), 1);
            QCOMPARE(bytesOf(folder.filePath(QStringLiteral("vimbel.bak"))), backup);
        }
        // The repaired database must pass the check and still list its 14 surveys, one line each,
        // so a repair that drops a survey fails here.
        if (arguments.first() == QLatin1String("repair")) {
            QCOMPARE(cli({"check", "--db", folder.databasePath()}).status, 0);
            QCOMPARE(cli({"list", "--db", folder.databasePath()}).out.count(u'\n'), 14);
        }
        // The status is needed as well, since the row without a backup also starts with restore.
        // After a real restore the list has 13 lines: the survey added after the backup is gone.
        if (arguments.first() == QLatin1String("restore") && status == 0) {
            QCOMPARE(cli({"list", "--db", folder.databasePath()}).out.count(u'\n'), 13);
        }
    }

    void everyCommandHasItsHelp_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"check", "backup", "repair", "restore"}) {
            QTest::newRow(command) << QString::fromLatin1(command);
        }
    }
    void everyCommandHasItsHelp() {
        QFETCH(QString, command);
        const Run help = cli({command, "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.outText().startsWith(
                     QStringLiteral("Usage: vimbel-cli %1 [--db PATH]").arg(command)),
                 qPrintable(help.outText()));
        QVERIFY(help.outText().contains(QStringLiteral(".bak")));
        // The line break, two spaces and the space after the name make sure that the command has
        // its own entry in the general help and is not just mentioned in a sentence.
        QVERIFY(cli({"--help"}).outText().contains(QStringLiteral("\n  %1 ").arg(command)));
    }

    // A disk with no room, or room for part of a copy: the command fails
    // (status 2) with a message about the disk, never about damage, and the
    // database and the old backup keep every page.
    void aFullDiskChangesNothingAndIsToldAsSuch_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("roomKb");
        QTest::newRow("backup, no room") << QStringLiteral("backup") << false << 0;
        QTest::newRow("backup, room for part of a copy")
            << QStringLiteral("backup") << false << 256;
        QTest::newRow("repair of a sound database, no room")
            << QStringLiteral("repair") << false << 0;
        QTest::newRow("repair of a damaged index, no room")
            << QStringLiteral("repair") << true << 0;
        QTest::newRow("repair of a damaged index, room for part of a copy")
            << QStringLiteral("repair") << true << 256;
    }
    // The command runs in a shell inside a private namespace and leaves its output, its status and
    // both database files in a folder outside the small disk. The checks then work on those copies
    // alone.
    void aFullDiskChangesNothingAndIsToldAsSuch() {
        QFETCH(QString, command);
        QFETCH(bool, damaged);
        QFETCH(int, roomKb);
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) {
            QSKIP("needs unshare(1) for a private mount namespace");
        }
        // A trial run with the same options, so that a machine without the rights skips the test
        // instead of failing it later.
        if (QProcess::execute(unshare, {"-m", "--propagation", "private", "true"}) != 0) {
            QSKIP("cannot make a private mount namespace here (needs root)");
        }
        testing::AppFolder folder;
        fillWithSurveys(folder.path());
        if (damaged) {
            damageAnIndex(folder.databasePath());
        }
        // disk is only the mount point. The tmpfs is visible inside the namespace alone and
        // vanishes with it, so the results are copied to out before the shell ends.
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("disk")));
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("out")));
        const QByteArray database = bytesOf(folder.databasePath());
        const QByteArray backup = bytesOf(folder.filePath(QStringLiteral("vimbel.bak")));

        // Inside the namespace: a tmpfs just big enough for the two files,
        // filled up but for the room, the command, and the files copied out.
        const QString script = QStringLiteral(
            "set -e\n"
            "mount -t tmpfs -o size=4m tmpfs \"$DISK\"\n"
            "cp \"$IN/vimbel.mdb\" \"$IN/vimbel.bak\" \"$DISK/\"\n"
            "dd if=/dev/zero of=\"$DISK/filler\" bs=4k 2>/dev/null || true\n"
            "truncate -s -\"$ROOM\"K \"$DISK/filler\"\n"
            "set +e\n"
            "\"$CLI\" \"$COMMAND\" --db \"$DISK/vimbel.mdb\" >\"$OUT/stdout\" 2>\"$OUT/stderr\"\n"
            "echo $? >\"$OUT/status\"\n"
            "rm -f \"$DISK/filler\"\n"
            "cp \"$DISK/vimbel.mdb\" \"$DISK/vimbel.bak\" \"$OUT/\"\n"
            "ls \"$DISK\" >\"$OUT/files\"\n");
        // The script runs under set -e until the disk is ready, so a failed mount or copy ends it
        // with an error. dd is expected to fail when it has filled the disk, hence its || true.
        // set +e then lets the script go on after the command fails, and the filler is removed so
        // that it does not appear in the file list.
        QProcess run;
        // Paths reach the script as environment variables, quoted there, so a space in a temporary
        // path does no harm.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISK"), work.filePath(QStringLiteral("disk")));
        environment.insert(QStringLiteral("OUT"), work.filePath(QStringLiteral("out")));
        environment.insert(QStringLiteral("IN"), folder.path());
        // truncate shortens the filler by this many kilobytes: 256 frees 256 KB, and 0 leaves the
        // disk full.
        environment.insert(QStringLiteral("ROOM"), QString::number(roomKb));
        environment.insert(QStringLiteral("CLI"), QStringLiteral(VIMBEL_CLI));
        environment.insert(QStringLiteral("COMMAND"), command);
        run.setProcessEnvironment(environment);
        run.start(unshare, {"-m", "--propagation", "private", "sh", "-c", script});
        QVERIFY(run.waitForFinished(120000));
        // This is the shell's exit code, not that of the command under test, which the script
        // writes to the status file. A failure here means the setting up or the final listing went
        // wrong.
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

        const QString out = work.filePath(QStringLiteral("out/"));
        const QString said = QString::fromUtf8(bytesOf(out + QStringLiteral("stdout")) +
                                               bytesOf(out + QStringLiteral("stderr")));
        const int status = bytesOf(out + QStringLiteral("status")).trimmed().toInt();
        QVERIFY2(!said.contains(QStringLiteral("cannot be repaired")), qPrintable(said));
        if (status == 0) {
            // Only a sound database may pass, and only with nothing to do.
            QVERIFY2(!damaged && command == QLatin1String("repair"), qPrintable(said));
            QCOMPARE(said, QStringLiteral("Repair of the database is complete.\n"));
        } else {
            // Status 2 stands for a failure of the surroundings, in contrast to the refusals with
            // status 1 in the table above.
            QCOMPARE(status, 2);
            // The shortage may be reported as a full disk or as a failed write, so either wording
            // passes.
            QVERIFY2(
                said.contains(QStringLiteral("full")) || said.contains(QStringLiteral("disk I/O")),
                qPrintable(said));
            // For a sound database the word damage may appear only in the denial. With a damaged
            // index the message may rightly speak of damage.
            if (!damaged) {
                QVERIFY2(!said.contains(QStringLiteral("damage")) ||
                             said.contains(QStringLiteral("not damage")),
                         qPrintable(said));
            }
            QVERIFY2(said.contains(QStringLiteral("unchanged")), qPrintable(said));
        }
        // Every page as it was; only the file header may note another journal mode.
        QCOMPARE(bytesOf(out + QStringLiteral("vimbel.mdb")).mid(100), database.mid(100));
        // The backup is compared whole, header included, also in the rows where there was room to
        // begin a copy.
        QCOMPARE(bytesOf(out + QStringLiteral("vimbel.bak")), backup);
        // Nothing else may remain, so an unfinished copy left on the disk fails here. ls sorts by
        // name, which puts the backup first.
        QCOMPARE(QString::fromUtf8(bytesOf(out + QStringLiteral("files"))),
                 QStringLiteral("vimbel.bak\nvimbel.mdb\n"));
    }
};

// No test here needs a window, so the program starts without a GUI application and runs where
// there is no display.
QTEST_GUILESS_MAIN(CliMaintenanceTest)
#include "test_cli_maintenance.moc"
