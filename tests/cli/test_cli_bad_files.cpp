// Saved downloads that are not surveys, handed to the batch program: each
// ends in one line naming the file and the operator's message, exit status 2,
// and nothing stored. A good download that the database cannot take is not
// called bad: the line names what failed in the database.
#include "../ui/app_folder.h"
#include "bad_downloads.h"
#include "cli_run.h"
#include "database_faults.h"
#include "store/database.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

// Matched as the start of the message that follows the path, so the program may say more after it.
const QString kNoHeader = QStringLiteral("This data file has no survey header");

using Run = vimbel::testing::CliRun;

// Runs one import as a process of its own. With limit false the --limit option is left out, so the
// posted speed has to come from the download itself; the tests of missing headers and of database
// faults import that way.
Run importFile(const QString& file, const QString& db, bool limit = true) {
    QStringList arguments = {"import",     file,          "--db",  db,       "--location",
                             "Elm Street", "--direction", "North", "--zone", "School"};
    if (limit) {
        arguments << "--limit"
                  << "035";
    }
    QProcess process;
    process.start(QStringLiteral(VIMBEL_CLI), arguments);
    // A file of gigabytes takes a while to be refused.
    return vimbel::testing::finishCli(process, 300000);
}

// Counts through a connection of its own, so the tests see what reached the database and not what
// the program reported. The counts come back in the order Header, Summary, Veh_Data, and callers
// pick them by position.
QList<qint64> storedRows(const QString& path) {
    Database db = Database::open(path);
    QList<qint64> rows;
    for (const char* table : {"Header", "Summary", "Veh_Data"}) {
        // Not through an index, which a test may have damaged.
        Statement q(
            db, QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(QLatin1String(table)));
        // count(*) gives exactly one row even for an empty table, so the result of the step needs
        // no check: the count is then 0.
        q.step();
        rows << q.integer(0);
    }
    return rows;
}

}  // namespace

// Each run of a test makes its own folder and database, so no row depends on what another one
// stored.
class CliBadFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void refusedAndNothingStored_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << kNoHeader;
        // A complete header with nothing after it is already past the "no header" message: the
        // fault is then in the data.
        QTest::newRow("header only") << headerOnly() << kCorrupt;
        QTest::newRow("binary noise") << binaryNoise(64 * 1024) << kCorrupt;
        QTest::newRow("one long line, no end mark") << oneLongLine() << kCorrupt;
        QTest::newRow("month 13") << month13() << kNonDate;
        // The bytes stay empty because the test writes this file itself. It knows the row by its
        // tag: under another name the row would hand over an empty file and get the message for a
        // missing header.
        QTest::newRow("huge") << QByteArray() << kCorrupt;
    }
    void refusedAndNothingStored() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        AppFolder folder;
        const QString path = folder.filePath(QStringLiteral("bad.svy"));
        if (QByteArray(QTest::currentDataTag()) == "huge") {
            QVERIFY(writeHugeDownload(path) > 200 * 1000 * 1000);
        } else {
            // The file object ends with this block, which flushes and closes it before the program
            // opens the same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const Run run = importFile(path, folder.databasePath());
        // Removed before the checks, since a failing check leaves the function at once and the
        // file may be hundreds of megabytes.
        QFile::remove(path);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        // Both values go into one arg() call, so a percent sign in the path is not taken for a
        // placeholder.
        const QString start = QStringLiteral("vimbel-cli: %1: %2").arg(path, message);
        // One newline, and that at the very end, means exactly one line.
        QVERIFY2(run.err.startsWith(start) && run.err.count(u'\n') == 1 && run.err.endsWith(u'\n'),
                 qPrintable(run.err));
        QCOMPARE(storedRows(folder.databasePath()), QList<qint64>({0, 0, 0}));
    }

    // The import's typed texts: one at its limit is stored, a longer one is
    // refused in one line naming the field and its limit, status 1.
    void typedTextsAreHeldToTheirLimits_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");  // the limit
        QTest::addColumn<int>("extra");   // characters past it
        const std::tuple<const char*, const char*, int> limits[] = {
            {"location", "Survey Location", 48},
            {"direction", "Direction of Travel", 32},
            {"zone", "Zone", 48},
            {"limit", "Posted Speed Limit", 3}};
        // Two rows for each option: the location is given with 48 characters, which must be
        // stored, and with 49, which must be refused.
        for (const auto& [option, field, length] : limits) {
            QTest::newRow(QByteArray(option) + " at the limit") << option << field << length << 0;
            QTest::newRow(QByteArray(option) + " one over") << option << field << length << 1;
        }
    }
    // Builds its own command line instead of using importFile(), as one of the four texts changes
    // from row to row.
    void typedTextsAreHeldToTheirLimits() {
        QFETCH(QString, option);
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(int, extra);
        AppFolder folder;
        QProcess process;
        QStringList arguments = {"import", QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"),
                                 "--db", folder.databasePath()};
        for (const char* name : {"location", "direction", "zone", "limit"}) {
            // The digit 4 serves as a text and as a speed alike: for the limit, "444" fits its 3
            // characters and "4444" is one over. The three options not under test keep ordinary
            // values, so a refusal can come from the tested one alone.
            const QString given = QLatin1String(name) == option
                                      ? QStringLiteral("4").repeated(length + extra)
                                      : QHash<QString, QString>{{"location", "Elm Street"},
                                                                {"direction", "North"},
                                                                {"zone", "School"},
                                                                {"limit", "035"}}
                                            .value(QLatin1String(name));
            arguments << QStringLiteral("--") + QLatin1String(name) << given;
        }
        process.start(QStringLiteral(VIMBEL_CLI), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (extra == 0) {
            QCOMPARE(process.exitCode(), 0);
            // One Header and one Summary row show that the survey is in; the vehicles are left out
            // of this comparison.
            QCOMPARE(storedRows(folder.databasePath()).mid(0, 2), QList<qint64>({1, 1}));
            return;
        }
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(err.count(u'\n'), 1);
        // The whole phrase is matched, for example "Zone (--zone) can hold at most 48 characters".
        QVERIFY2(err.contains(field + QStringLiteral(" (--") + option +
                              QStringLiteral(") can hold at most ") + QString::number(length) +
                              QStringLiteral(" characters")),
                 qPrintable(err));
        QCOMPARE(storedRows(folder.databasePath()), QList<qint64>({0, 0, 0}));
    }

    // Without a header there is no posted speed either: the file is named as
    // having no header, not the operator's missing limit.
    void aFileWithoutAHeaderSaysSo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << QByteArray(" \t \r\n").repeated(50);
        const QByteArray header = headerOnly();
        // Cut just before the first asterisk, so the text of the header is there but its closing
        // mark is not.
        QTest::newRow("header cut before its mark") << header.left(header.indexOf('*'));
        // Noise may hold an asterisk by chance, which could pass for the mark, so each one is
        // replaced. The unchanged noise in the first test expects the message for a corrupt file
        // instead.
        QTest::newRow("noise without a header mark") << binaryNoise(4096).replace('*', '+');
    }
    void aFileWithoutAHeaderSaysSo() {
        QFETCH(QByteArray, bytes);
        AppFolder folder;
        const QString path = folder.filePath(QStringLiteral("bad.svy"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closed by hand, since the object lives on to the end of the test and the program must
        // find all the bytes on disk.
        file.close();
        const Run run = importFile(path, folder.databasePath(), false);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        const QString start = QStringLiteral("vimbel-cli: %1: %2").arg(path, kNoHeader);
        QVERIFY2(run.err.startsWith(start) && run.err.count(u'\n') == 1, qPrintable(run.err));
        QCOMPARE(storedRows(folder.databasePath()), QList<qint64>({0, 0, 0}));
    }

    // The database locked, read-only, full or damaged: the line says so and
    // that the download is kept, and the same file imports once it is mended.
    void aDatabaseFaultIsNotTheFiles_data() {
        // The first column selects the fault that the test sets up, so its words must match the
        // comparisons there; the second is a piece of the expected line.
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("says");
        QTest::newRow("locked by another program") << "locked"
                                                   << "is locked by another program";
        QTest::newRow("read-only file") << "read-only file"
                                        << "is read-only";
        QTest::newRow("read-only folder") << "read-only folder"
                                          << "is read-only";
        QTest::newRow("full disk") << "full"
                                   << "the disk is full";
        QTest::newRow("damaged index") << "damaged"
                                       << "is damaged";
    }
    void aDatabaseFaultIsNotTheFiles() {
        QFETCH(QString, trouble);
        QFETCH(QString, says);
        // Three of the faults need a mount: both read-only ones and the full disk. The locked and
        // the damaged database are made without one and run everywhere.
        const bool mounts = trouble.startsWith("read-only") || trouble == "full";
        if (mounts && !kPrivateMounts) {
            QSKIP(kNoPrivateMounts);
        }
        // The download lies in a folder apart from the database, so a mount over the database's
        // folder does not touch it.
        QTemporaryDir downloads;
        const QString survey = downloads.filePath(QStringLiteral("062103.svy"));
        const QByteArray bytes = fixtureBytes("survey_example.svy");
        QFile file(survey);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        QTemporaryDir folder;
        // Declared after the folder and so destroyed before it, as are the connection and the lock
        // holder below.
        Mounted mount;
        if (trouble == "full") {
            // Mounted before the database is copied in, so that the copy lies on the small disk of
            // 256 KiB.
            QVERIFY(mount.tmpfs(folder.path(), 256 * 1024));
        }
        const QString db = folder.filePath(QStringLiteral("vimbel.mdb"));
        QVERIFY(QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"), db));
        // QFile::copy takes over the permissions of its source, and a read-only source would give
        // every row a read-only database.
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        // The windows, open on the database, keep it in use with its log.
        std::optional<Database> windows(Database::open(db));
        // The query makes the connection really read the file, and finding no row confirms that
        // the database starts empty. The statement is a temporary, so no read stays open after
        // this line.
        QVERIFY(!Statement(*windows, QStringLiteral("SELECT 1 FROM Header")).step());
        std::optional<LockHolder> holder;
        if (trouble == "locked") {
            holder.emplace(db);
            QVERIFY(holder->holds());
        } else if (trouble == "read-only file") {
            QVERIFY(mount.readOnly(db));
        } else if (trouble == "read-only folder") {
            // Closed first, so that the program meets the read-only folder with no other
            // connection open.
            windows.reset();
            QVERIFY(mount.readOnly(folder.path()));
        } else if (trouble == "full") {
            QVERIFY(fillDisk(folder.path()));
        } else if (trouble == "damaged") {
            windows.reset();
            QVERIFY(damageIndex(db, QStringLiteral("Veh_Data_Speed")));
        }

        const Run run = importFile(survey, db, false);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        // The advice to download another file belongs to bad downloads; here it would make the
        // operator give up a good one.
        QVERIFY2(run.err.count(u'\n') == 1 && run.err.contains(says) &&
                     run.err.contains("The download is kept") &&
                     !run.err.contains("download another data file"),
                 qPrintable(run.err));
        // Counted while the fault is still there, so reading has to work on a locked, full or
        // read-only database too.
        QCOMPARE(storedRows(db), QList<qint64>({0, 0, 0}));
        QFile kept(survey);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        // The index is not mended here, so this row ends without the second import.
        if (trouble == "damaged") {
            return;
        }
        // Does nothing when no lock was taken. The full disk is relieved by deleting the file that
        // filled it, the read-only rows by taking the mount away.
        holder.reset();
        if (trouble == "full") {
            QVERIFY(QFile::remove(folder.filePath(QStringLiteral("filler"))));
        } else {
            mount.undo();
        }
        // The same download now goes in whole, which also shows that the failed attempt left
        // nothing that would make it a duplicate.
        QCOMPARE(importFile(survey, db, false).out, QByteArray("10 records added\n"));
    }

    // A misread offset takes the previous one; the survey is stored.
    void jumpingOffsetsAreStored() {
        AppFolder folder;
        const QString path = folder.filePath(QStringLiteral("jumps.svy"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jumpingOffsets());
        file.close();
        const Run run = importFile(path, folder.databasePath());
        QCOMPARE(run.status, 0);
        const QList<qint64> rows = storedRows(folder.databasePath());
        QCOMPARE(rows.mid(0, 2), QList<qint64>({1, 1}));
        // The expected number is taken from the stored rows, so the test holds the message and the
        // table to each other without fixing a count.
        QCOMPARE(run.out, QByteArray::number(rows[2]) + " records added\n");
    }
};

// The class with Q_OBJECT stands in a source file, so its generated .moc has to be included after
// it.
QTEST_MAIN(CliBadFilesTest)
#include "test_cli_bad_files.moc"
