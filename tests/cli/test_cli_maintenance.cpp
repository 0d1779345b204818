// The batch program's maintenance commands as cron runs them: their status
// and one line for every refusal, and the full disk, in a small tmpfs of a
// private mount namespace, that must leave the database and the old backup
// as they were and be told as what it is.
#include "../ui/app_folder.h"
#include "cli_run.h"
#include "damaged_database.h"
#include "store/database.h"
#include "store/maintenance_steps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vimbel;
using testing::bytesOf;

namespace {

using Run = vimbel::testing::CliRun;

// Adds no database of its own: each test here works on a folder it has made, and names the
// database in the arguments.
Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

// Thirteen surveys of 530 vehicles each, backed up, and one more since.
void fillWithSurveys(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("vimbel.mdb"));
    // Opens and closes the database for each survey, so that no handle is left open when
    // backupDatabase works on the folder.
    const auto add = [&](int number) {
        Database db = Database::open(path);
        // The header and its 530 vehicles are committed together; without the transaction SQLite
        // would commit each of the 531 inserts by itself.
        Transaction transaction(db);
        // The number is filled to two digits, so 0 gives 010100-A and 13 gives 010113-A, and the
        // batch numbers sort in the order they were added.
        const QString batch = QStringLiteral("0101%1-A").arg(number, 2, 10, QLatin1Char('0'));
        Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number) VALUES (?1)"));
        header.bind(1, batch).run();
        Statement vehicle(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Speed, "
                                             "Time, Date) VALUES (?1, ?2, ?3, '08:15', "
                                             "'2024-01-02')"));
        // Speeds run from 20 to 49 and start over: vehicle 0 has 20, vehicle 29 has 49, vehicle 30
        // has 20 again. The offset is different for each vehicle of a survey.
        for (int i = 0; i < 530; ++i) {
            vehicle.bind(1, batch).bind(2, i).bind(3, 20 + i % 30).run();
        }
        transaction.commit();
    };
    for (int i = 0; i < 13; ++i) {
        add(i);
    }
    // The backup must come before the last survey. It then holds 13 surveys against the database's
    // 14, which is how the restore test tells whose contents it is looking at.
    backupDatabase(folder);
    add(13);
}

// Blanks one page of the index on speed and leaves the table's own pages alone. All rows can still
// be read, so a repair can rebuild the index without losing a vehicle.
void damageAnIndex(const QString& path) {
    const qint64 page = testing::pageOf(path, QStringLiteral("Veh_Data_Speed"), 1);
    // Page 1 carries SQLite's file header and the root of the schema; zeroing it would destroy the
    // whole database instead of one index.
    QVERIFY(page > 1);
    QVERIFY(testing::writeBytes(path, testing::withPageZeroed(path, page)));
}

// Surveys stored as the import stores them, with their Summary: four from
// a busy two-day download, under trailer letters A to D.
void importSurveys(const QString& path) {
    for (const char* trailer : {"A", "B", "C", "D"}) {
        // The download is the same each time and only the trailer letter differs, which keeps the
        // four batch numbers apart. The expected "Header 4" of the read-only check rests on these
        // four runs.
        const Run run = cli({"import", QStringLiteral(VIMBEL_FIXTURES "/survey_busy_two_days.svy"),
                             "--db", path, "--location", "Elm Street", "--direction", "North",
                             "--zone", "School", "--trailer", trailer});
        QVERIFY2(run.status == 0, qPrintable(run.err));
    }
}

// The page with garbage over its cell pointers, as a torn write leaves it:
// the rows' bytes are still there, the list that finds them is not.
QByteArray withCellPointersGarbled(const QString& path, qint64 page) {
    QByteArray file = bytesOf(path);
    // SQLite numbers pages from 1, so with pages of 4096 bytes page 3 starts at byte 8192. On page
    // 1 the b-tree header comes after the 100 bytes of the file header.
    const qint64 start = (page - 1) * 4096 + (page == 1 ? 100 : 0);
    // The first byte is the page's type: 0x02 is an interior page of an index, 0x05 one of a
    // table. Leaf pages have other values.
    const bool interior = file.at(start) == 0x02 || file.at(start) == 0x05;
    // The cell count is stored in two bytes, high byte first: 0x01 0x2C is 300. The casts to
    // quint8 keep a byte above 0x7F from turning negative and spoiling the sum.
    const int cells = quint8(file.at(start + 3)) << 8 | quint8(file.at(start + 4));
    // The cell pointers follow the page header directly. It is 8 bytes on a leaf and 12 on an
    // interior page, which also stores its right-most child.
    const qint64 pointers = start + (interior ? 12 : 8);
    // A fixed start value gives the same garbage on every run, so a failure can be repeated. It
    // must not be zero, since the shifts and exclusive-ors below would then yield zeros for ever.
    quint32 noise = 2463534242u;
    // Each pointer takes two bytes. A page with 100 cells gets 200 bytes of garbage; one with a
    // single cell still gets 8, the least that is written.
    for (qint64 i = pointers; i < pointers + 2 * std::max(cells, 4); ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        file[i] = char(noise & 0xff);
    }
    return file;
}

// Each stored survey's Summary count of vehicles beside its vehicles.
QList<QPair<QString, QString>> summaryCounts(const QString& path) {
    Database db = Database::open(path);
    // The LEFT JOIN keeps a survey whose Summary is gone, so that it is compared and not passed
    // over. Headers without a batch number are left out, since the equality matches no vehicles
    // for them.
    Statement q(db, QStringLiteral("SELECT h.Batch_Number, s.Total_Vehicles, (SELECT count(*) "
                                   "FROM Veh_Data v WHERE v.Batch_Number = h.Batch_Number) "
                                   "FROM Header h LEFT JOIN Summary s ON s.Batch_Number = "
                                   "h.Batch_Number WHERE h.Batch_Number IS NOT NULL ORDER BY 1"));
    QList<QPair<QString, QString>> counts;
    while (q.step()) {
        // Result columns count from 0, unlike the "ORDER BY 1" and the ?1 parameters: column 0 is
        // the batch number, used just for the order, 1 the Summary's total and 2 the vehicles
        // counted.
        counts.append({q.text(1), q.text(2)});
    }
    return counts;
}

}  // namespace

// Every test that needs a database makes a new AppFolder for each data row, so damage, repairs and
// restores do not reach the next row. The expected figures come from the two helpers that fill it:
// fourteen surveys without a Summary, or four imported ones with it.
class CliMaintenanceTest : public QObject {
    Q_OBJECT

  private slots:
    void commandsTellTheirOutcomeByStatus_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");  // in the output, or for a refusal in the one line
        // 14 surveys of 530 vehicles each make the 7420 rows of Veh_Data.
        QTest::newRow("check, sound") << QStringList{"check"} << false << 0
                                      << QStringLiteral(
                                             "no damage found (Header 14, Veh_Data "
                                             "7420");
        QTest::newRow("check, damaged") << QStringList{"check"} << true << 1
                                        << QStringLiteral("the index Veh_Data_Speed is damaged");
        QTest::newRow("backup, sound") << QStringList{"backup"} << false << 0
                                       << QStringLiteral("Backup and compacting are complete.");
        // A damaged database is not backed up over the old backup; the test also compares the
        // backup's bytes before and after this refusal.
        QTest::newRow("backup, damaged") << QStringList{"backup"} << true << 1
                                         << QStringLiteral("Use \"Repair Database\" first");
        QTest::newRow("repair, damaged index")
            << QStringList{"repair"} << true << 0
            << QStringLiteral("the index Veh_Data_Speed was rebuilt from the rows");
        QTest::newRow("restore") << QStringList{"restore"} << false << 0
                                 << QStringLiteral("now holds the backup");
        // "other.mdb" is a marker: the test copies the database to that name in its folder and
        // puts the full path in its place. No other.bak is made, which is the refusal wanted.
        QTest::newRow("restore, no backup") << QStringList{"restore", "--db", "other.mdb"} << false
                                            << 1 << QStringLiteral("other.bak does not exist");
        QTest::newRow("unknown option") << QStringList{"check", "--fast"} << false << 64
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
            damageAnIndex(folder.databasePath());
        }
        if (arguments.contains(QStringLiteral("other.mdb"))) {
            QVERIFY(
                QFile::copy(folder.databasePath(), folder.filePath(QStringLiteral("other.mdb"))));
            // Relies on the path being the last argument of the row. The rows without the marker
            // get the folder's usual database appended instead.
            arguments.last() = folder.filePath(QStringLiteral("other.mdb"));
        } else {
            arguments << QStringLiteral("--db") << folder.databasePath();
        }
        // Read after the damage and before the command, so a refused command can be held to
        // leaving the backup byte for byte as it was.
        const QByteArray backup = bytesOf(folder.filePath(QStringLiteral("vimbel.bak")));
        const Run run = cli(arguments);
        QCOMPARE(run.status, status);
        if (status == 0) {
            QVERIFY2(run.outText().contains(said), qPrintable(run.outText()));
            QVERIFY(run.err.isEmpty());
        } else {
            QVERIFY2(run.err.contains(said), qPrintable(run.err));
            // Exactly one line for a refusal, so a cron log shows one entry for each failed run.
            QCOMPARE(run.err.count(u'\n'), 1);
            QCOMPARE(bytesOf(folder.filePath(QStringLiteral("vimbel.bak"))), backup);
        }
        if (arguments.first() == QLatin1String("repair")) {
            QCOMPARE(cli({"check", "--db", folder.databasePath()}).status, 0);
            // "list" prints a line for each survey. All 14 are still there after the repair, since
            // the damage was in the index alone.
            QCOMPARE(cli({"list", "--db", folder.databasePath()}).out.count(u'\n'), 14);
        }
        // The status is asked as well because the row without a backup also runs "restore" and
        // restores nothing. A restore that worked gives 13 lines, the backup's surveys, without
        // the one added since.
        if (arguments.first() == QLatin1String("restore") && status == 0) {
            QCOMPARE(cli({"list", "--db", folder.databasePath()}).out.count(u'\n'), 13);
        }
    }

    // A page of a table whose cell pointers are garbage: repair keeps every
    // row it can read once, says how many it lost, keeps the damaged file
    // whole, works the lost vehicles out of each survey's Summary, and
    // never blames the disk; the database then checks out.
    void garbledCellPointersAreRepaired_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("child");  // -1: the table's first page
        QTest::newRow("the Header page") << QStringLiteral("Header") << -1;
        QTest::newRow("a Veh_Data leaf") << QStringLiteral("Veh_Data") << 1;
    }
    void garbledCellPointersAreRepaired() {
        QFETCH(QString, table);
        QFETCH(int, child);
        testing::AppFolder folder;
        const QString path = folder.databasePath();
        // Imported surveys are needed here because they have Summary rows; fillWithSurveys writes
        // none, and there would be no totals to work out anew.
        importSurveys(path);
        const qint64 page = testing::pageOf(path, table, child);
        // Page 1 is excluded, so the file header and the schema stay readable and the damage is
        // confined to the chosen table.
        QVERIFY(page > 1);
        // Kept in memory to compare later with the copy the repair sets aside.
        const QByteArray damaged = withCellPointersGarbled(path, page);
        QVERIFY(testing::writeBytes(path, damaged));

        const Run repaired = cli({"repair", "--db", path});
        // Both streams are joined, since the test asks what was said and not where.
        const QString said = repaired.outText() + repaired.err;
        QVERIFY2(repaired.status == 0, qPrintable(said));
        QVERIFY2(said.contains(table + QStringLiteral(": a damaged part of the table could not "
                                                      "be read")),
                 qPrintable(said));
        // Garbage pointers can lead to the same row twice, and the repair must deal with that
        // itself: SQLite's text about a UNIQUE constraint must not reach the user, nor a message
        // about disk or space.
        QVERIFY2(!said.contains(QStringLiteral("the disk")) &&
                     !said.contains(QStringLiteral("space")) &&
                     !said.contains(QStringLiteral("UNIQUE")),
                 qPrintable(said));
        const QStringList kept =
            QDir(folder.path()).entryList({QStringLiteral("vimbel-damaged-*")});
        // One repair leaves one copy of the damaged file, neither none nor several.
        QCOMPARE(kept.size(), 1);
        // Page for page; only the file's own header tells the journal mode
        // the repair's hold switched to.
        const QByteArray copy = bytesOf(folder.filePath(kept.first()));
        QCOMPARE(copy.size(), damaged.size());
        QVERIFY(copy.mid(100) == damaged.mid(100));
        const Run check = cli({"check", "--db", path});
        QVERIFY2(check.status == 0, qPrintable(check.err));
        // Only this case loses vehicles, and so only here can a Summary disagree with the rows
        // that are left. Damage to the Header page takes no vehicle rows.
        if (table == QLatin1String("Veh_Data")) {
            QVERIFY2(said.contains(QStringLiteral("was worked out anew from the")),
                     qPrintable(said));
            // Every survey left tells the vehicles it now holds.
            for (const auto& [summary, vehicles] : summaryCounts(path)) {
                QCOMPARE(summary, vehicles);
            }
        }
    }

    // A file of no bytes is named as what it is, and one the user may only
    // read is checked and never blamed on the disk.
    void emptyAndReadOnlyDatabases_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");  // "empty", or "read-only" for another user
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QString empty = QStringLiteral("empty (0 bytes), not a survey database");
        // The three commands give the same answer for an empty file, so one message serves them
        // all.
        for (const char* command : {"check", "backup", "repair"}) {
            QTest::addRow("%s, empty file", command)
                << QString::fromLatin1(command) << QStringLiteral("empty") << 1 << empty;
        }
        // Checking only reads, so it succeeds on a read-only database; "Header 4" shows that it
        // really read the four imported surveys. Backup and repair have to write and are refused
        // with status 1.
        QTest::newRow("check, read-only") << QStringLiteral("check") << QStringLiteral("read-only")
                                          << 0 << QStringLiteral("no damage found (Header 4,");
        QTest::newRow("backup, read-only")
            << QStringLiteral("backup") << QStringLiteral("read-only") << 1
            << QStringLiteral("is read-only here");
        QTest::newRow("repair, read-only")
            << QStringLiteral("repair") << QStringLiteral("read-only") << 1
            << QStringLiteral("is read-only here");
    }
    void emptyAndReadOnlyDatabases() {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, said);
        testing::AppFolder folder;
        const QString path = folder.databasePath();
        QStringList program = {QStringLiteral(VIMBEL_CLI)};
        if (file == QLatin1String("empty")) {
            // Replaces whatever the folder's database held with a file of length zero.
            QVERIFY(testing::writeBytes(path, QByteArray()));
        } else {
            importSurveys(path);
            // Another account, which may read the folder and the file only.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            // Changing to another user needs root, and root itself is not stopped by file
            // permissions, so the case cannot be tested without the switch.
            if (setpriv.isEmpty() || ::geteuid() != 0) {
                QSKIP("needs setpriv and root to run as another account");
            }
            // The other account needs to read both and, for the folder, the execute bit that lets
            // it reach the files inside. No write bit is added, so it can neither change the
            // database nor make a file beside it.
            for (const QString& each : {folder.path(), path}) {
                QFile::setPermissions(
                    each, QFile::permissions(each) | QFile::ReadOther | QFile::ExeOther);
            }
            // Clearing the supplementary groups matters: a group kept from root could grant more
            // than the permissions for others that the test has just set.
            program = QStringList{setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  QStringLiteral(VIMBEL_CLI)};
        }
        const QByteArray before = bytesOf(path);
        QProcess process;
        // The first element is the program and the rest come before the command, so with setpriv
        // the batch program is itself one of the arguments. For the empty file the rest is an
        // empty list.
        process.start(program.first(), program.mid(1) + QStringList{command, "--db", path});
        const Run run = testing::finishCli(process);
        const QString text = run.outText() + run.err;
        QVERIFY2(run.status == status, qPrintable(text));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("the disk")) &&
                     !text.contains(QStringLiteral("disk I/O")) &&
                     !text.contains(QStringLiteral("space")),
                 qPrintable(text));
        // Holds for every row, refused or not: none of these commands changes the database file.
        QCOMPARE(bytesOf(path), before);
    }

    void everyCommandHasItsHelp_data() {
        QTest::addColumn<QString>("command");
        for (const char* command : {"check", "backup", "repair", "restore"}) {
            QTest::newRow(command) << QString::fromLatin1(command);
        }
    }
    void everyCommandHasItsHelp() {
        QFETCH(QString, command);
        // No database is named, so the help must come without one.
        const Run help = cli({command, "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.outText().startsWith(
                     QStringLiteral("Usage: vimbel-cli %1 [--db PATH]").arg(command)),
                 qPrintable(help.outText()));
        QVERIFY(help.outText().contains(QStringLiteral(".bak")));
        // The general help has each command on a line of its own, indented by two spaces. The line
        // break and the space after the name keep the word from being found inside a sentence.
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
        // The one pair of command and database that may end with status 0, because a sound
        // database can need no writing at all.
        QTest::newRow("repair of a sound database, no room")
            << QStringLiteral("repair") << false << 0;
        QTest::newRow("repair of a damaged index, no room")
            << QStringLiteral("repair") << true << 0;
        QTest::newRow("repair of a damaged index, room for part of a copy")
            << QStringLiteral("repair") << true << 256;
    }
    void aFullDiskChangesNothingAndIsToldAsSuch() {
        QFETCH(QString, command);
        QFETCH(bool, damaged);
        QFETCH(int, roomKb);
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) {
            QSKIP("needs unshare(1) for a private mount namespace");
        }
        // Having unshare installed is not enough, as the kernel may refuse the namespace. Running
        // "true" inside one finds that out before the folder is filled.
        if (QProcess::execute(unshare, {"-m", "--propagation", "private", "true"}) != 0) {
            QSKIP("cannot make a private mount namespace here (needs root)");
        }
        testing::AppFolder folder;
        fillWithSurveys(folder.path());
        if (damaged) {
            damageAnIndex(folder.databasePath());
        }
        // "disk" is where the tmpfs is mounted and "out" stays on the ordinary disk. The tmpfs
        // goes away with the namespace, so whatever the test wants to see afterwards has to be
        // copied to "out".
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("disk")));
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("out")));
        // The originals, read before the script copies them on to the small disk.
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
        // In the script, dd writes until the disk is full and so ends with an error, which "||
        // true" accepts. Cutting ROOM kilobytes off the filler then frees exactly that much: 256
        // gives 64 blocks of 4 KB, 0 gives none. The filler is removed at the end so that the
        // listing shows only what the command left.
        QProcess run;
        // The paths and the command travel as environment variables, not as text pasted into the
        // script, so a space or a quote in a path needs no escaping.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISK"), work.filePath(QStringLiteral("disk")));
        environment.insert(QStringLiteral("OUT"), work.filePath(QStringLiteral("out")));
        environment.insert(QStringLiteral("IN"), folder.path());
        environment.insert(QStringLiteral("ROOM"), QString::number(roomKb));
        environment.insert(QStringLiteral("CLI"), QStringLiteral(VIMBEL_CLI));
        environment.insert(QStringLiteral("COMMAND"), command);
        run.setProcessEnvironment(environment);
        // Private propagation keeps the mount inside the namespace; the rest of the system does
        // not see the small disk.
        run.start(unshare, {"-m", "--propagation", "private", "sh", "-c", script});
        QVERIFY(run.waitForFinished(120000));
        // This exit code speaks for the script, not for the command: "set -e" stops it at a failed
        // mount or copy. It is lifted before the command runs, since a failing command is an
        // expected result whose status goes to a file.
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
            QCOMPARE(status, 2);
            // SQLite reports a lack of room either as a full disk or as a disk I/O error,
            // depending on where the write fails, so both are accepted.
            QVERIFY2(
                said.contains(QStringLiteral("full")) || said.contains(QStringLiteral("disk I/O")),
                qPrintable(said));
            // For a sound database the word "damage" may appear only to deny it. A database with a
            // damaged index may rightly be called damaged, so that case is left out.
            if (!damaged) {
                QVERIFY2(!said.contains(QStringLiteral("damage")) ||
                             said.contains(QStringLiteral("not damage")),
                         qPrintable(said));
            }
            QVERIFY2(said.contains(QStringLiteral("unchanged")), qPrintable(said));
        }
        // Every page as it was; only the file header may note another journal mode.
        QCOMPARE(bytesOf(out + QStringLiteral("vimbel.mdb")).mid(100), database.mid(100));
        QCOMPARE(bytesOf(out + QStringLiteral("vimbel.bak")), backup);
        // "ls" sorts by name, so the text is exact. A half-written copy or a journal left on the
        // disk would show up as a further line.
        QCOMPARE(QString::fromUtf8(bytesOf(out + QStringLiteral("files"))),
                 QStringLiteral("vimbel.bak\nvimbel.mdb\n"));
    }
};

QTEST_GUILESS_MAIN(CliMaintenanceTest)
#include "test_cli_maintenance.moc"
