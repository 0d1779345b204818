// A survey database on a disk with no room left, as an officer meets it on
// a laptop whose disk has filled: every survey is still listed, shown,
// exported and printed, the same as on a sound disk and the file left as it
// was; a write says that the disk is full; a copy to a new file that fails
// leaves no file behind, and the same copy works once there is room. The
// disk is a small tmpfs in a mount namespace of the test's own, which the
// programs it starts share (it needs root; skipped elsewhere). SQLite
// follows a path through /proc/PID/root to the caller's own view, so the
// database cannot sit on a helper process's disk (small_disk.h).
#include "cli_run.h"
#include "database_faults.h"
#include "file_bytes.h"
#include "pdf_text.h"
#include "ui/application.h"
#include "ui/graphs_tab.h"
#include "ui/main_window.h"
#include "window_base/messenger.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using Run = vimbel::testing::CliRun;

namespace {

const QString kBatch = QStringLiteral("031403-A");

QString fixture(const char* name) {
    return QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name);
}

Run cli(const QStringList& arguments) {
    return vimbel::testing::runCli(arguments);
}

Run importInto(const QString& path, const QStringList& more = {}) {
    return cli(QStringList{"import", fixture("survey_example.svy"), "--db", path, "--location",
                           "Elm Street", "--direction", "North", "--zone", "School"} +
               more);
}

// A fresh copy of the empty database at path with the example survey in
// it, imported as an operator imports it; the program leaves the file kept
// with a write-ahead log, and nothing beside it once it has ended. The
// reason when it could not be made.
QString makeSurveyDatabase(const QString& path) {
    if (!QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"), path)) {
        return QStringLiteral("the empty database could not be copied to ") + path;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const Run run = importInto(path);
    return run.status == 0 ? QString() : run.err;
}

using testing::pdfText;

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A small empty disk, mounted over a folder of its own for the test.
struct SmallDisk {
    QTemporaryDir folder;
    testing::Mounted mount;

    explicit SmallDisk(qint64 kilobytes) { mounted = mount.tmpfs(folder.path(), kilobytes * 1024); }
    QString filePath(const QString& name) const { return folder.filePath(name); }
    // Takes every page still free.
    bool fill() const { return testing::fillDisk(folder.path()); }
    bool mounted = false;
};

}  // namespace

class FullDiskTest : public QObject {
    Q_OBJECT

  private slots:
    // Each reading command on a full disk gives what it gives on a sound
    // one, byte for byte (a report: the same text), and the survey file
    // stays as it was: a flow table is built in the program's own memory.
    void readingNeedsNoRoom_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("logged");  // kept with a write-ahead log, as the program leaves it
        QTest::addColumn<QByteArray>("holds");  // in the output (or the report's text)
        QTest::newRow("list") << QStringList{"list"} << true << QByteArray("031403-A\n");
        QTest::newRow("list, a file without a log")
            << QStringList{"list"} << false << QByteArray("031403-A\n");
        QTest::newRow("show") << QStringList{"show", kBatch} << true << QByteArray("Over_26: 0");
        QTest::newRow("vehicles") << QStringList{"vehicles", kBatch} << true
                                  << QByteArray("01:20 AM  03/16/03");
        QTest::newRow("vehicles --csv")
            << QStringList{"vehicles", kBatch, "--csv"} << true
            << QByteArray("031403-A,2003-03-16T01:20:30,97530,+,44,MPH\r\n");
        QTest::newRow("flow, 15 minutes")
            << QStringList{"flow", kBatch, "--bins", "15", "--csv", "--grid"} << true
            << QByteArray(",01:15 - 01:30,1,\r\n,--------------------,----,1\r\n,,,10\r\n");
        QTest::newRow("flow, hours")
            << QStringList{"flow", kBatch, "--bins", "60"} << true << QByteArray("01:00 - 02:00");
        QTest::newRow("flow, hours, a file without a log")
            << QStringList{"flow", kBatch, "--bins", "60"} << false << QByteArray("01:00 - 02:00");
        QTest::newRow("report, 15 minutes")
            << QStringList{"report", kBatch, "--kind", "flow15", "--pdf", "PDF"} << true
            << QByteArray("01:15 - 01:30");
        QTest::newRow("report, summary")
            << QStringList{"report", kBatch, "--kind", "summary", "--pdf", "PDF"} << true
            << QByteArray("031403-A");
    }
    void readingNeedsNoRoom() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, logged);
        QFETCH(QByteArray, holds);
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        SmallDisk disk(512);
        QVERIFY(disk.mounted);
        const QString db = disk.filePath(QStringLiteral("vimbel.mdb"));
        QCOMPARE(makeSurveyDatabase(db), QString());
        if (!logged) {
            Database::create(db).exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        }
        QTemporaryDir reports;
        const QString pdf = reports.filePath(QStringLiteral("report.pdf"));
        arguments.replaceInStrings(QStringLiteral("PDF"), pdf);
        arguments << QStringLiteral("--db") << db;

        const Run sound = cli(arguments);
        QCOMPARE(sound.status, 0);
        const QString soundReport = arguments.contains("--pdf") ? pdfText(pdf) : QString();
        QVERIFY(arguments.contains("--pdf") ? soundReport.toUtf8().contains(holds)
                                            : sound.out.contains(holds));
        QFile::remove(pdf);
        const QByteArray before = testing::bytesOf(db);
        QVERIFY(disk.fill());

        const Run full = cli(arguments);
        QCOMPARE(full.err, QString());
        QCOMPARE(full.status, 0);
        QCOMPARE(full.out, sound.out);
        if (arguments.contains("--pdf")) {
            QCOMPARE(pdfText(pdf), soundReport);
        }
        QCOMPARE(testing::bytesOf(db), before);
    }

    // A database read as it stands for lack of room is not read-only: an
    // import says the disk is full, keeps the download, and stores nothing.
    void aWriteOnAFullDiskSaysTheDiskIsFull() {
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        SmallDisk disk(512);
        QVERIFY(disk.mounted);
        const QString db = disk.filePath(QStringLiteral("vimbel.mdb"));
        QCOMPARE(makeSurveyDatabase(db), QString());
        QVERIFY(disk.fill());
        const Run run = importInto(db, {"--trailer", "B"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("the disk is full") && run.err.contains("The download is kept") &&
                     run.err.count(u'\n') == 1,
                 qPrintable(run.err));
        QCOMPARE(cli({"list", "--db", db}).out, QByteArray("031403-A\n"));
    }

    // The traffic-flow grid of the running program, started on a full disk,
    // shows the survey's hour table, row for row the table the batch program
    // gives on a sound disk.
    void theFlowGridBuildsOnAFullDisk() {
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        SmallDisk disk(512);
        QVERIFY(disk.mounted);
        const QString db = disk.filePath(QStringLiteral("vimbel.mdb"));
        QCOMPARE(makeSurveyDatabase(db), QString());
        QVERIFY(QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"),
                            disk.filePath(QStringLiteral("vimbel.emp"))));
        const Run table = cli({"flow", kBatch, "--bins", "60", "--csv", "--grid", "--db", db});
        QCOMPARE(table.status, 0);
        QStringList rows = table.outText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        rows.removeFirst();  // the headings
        const QByteArray before = testing::bytesOf(db);
        QVERIFY(disk.fill());

        RecordingMessenger messenger;
        VimbelApplication app(disk.folder.path(), messenger);
        MainWindow* main = app.showMainWindow();
        main->tabs()->setCurrentIndex(1);
        main->findChild<QPushButton*>(QStringLiteral("SelectSurvey"))->click();
        auto* list = main->findChild<QListWidget*>(QStringLiteral("Batch_List"));
        const QList<QListWidgetItem*> items = list->findItems(kBatch, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        main->tabs()->setCurrentIndex(2);
        main->findChild<QPushButton*>(QStringLiteral("cmd_hour_grid"))->click();

        QCOMPARE(messenger.texts(), QStringList());
        const QAbstractItemModel* grid =
            main->findChild<QTableView*>(QStringLiteral("flex1"))->model();
        QStringList shown;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column) {
                cells << grid->index(row, column).data().toString();
            }
            shown << cells.join(u',');
        }
        QVERIFY(rows.size() > 2);
        QCOMPARE(shown, rows);
        QCOMPARE(testing::bytesOf(db), before);
    }

    // A copy into a new file on a full disk fails and leaves the folder as
    // it was (a file there before, named like a working file, too); with
    // room again the same copy makes the whole file.
    void aFailedCopyLeavesNoFile() {
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        SmallDisk disk(256);
        QVERIFY(disk.mounted);
        QTemporaryDir desk;
        const QString source = desk.filePath(QStringLiteral("vimbel.mdb"));
        QCOMPARE(makeSurveyDatabase(source), QString());
        const QString target = disk.filePath(QStringLiteral("NEW.mdb"));
        const QString earlier = target + QStringLiteral(".part");
        QVERIFY(testing::writeBytes(earlier, "an officer's own file"));
        QVERIFY(disk.fill());
        const QStringList there = filesIn(disk.folder.path());

        const QStringList copy = {"copy", "--from", source, "--to", target};
        const Run failed = cli(copy);
        QCOMPARE(failed.status, 2);
        QVERIFY2(failed.err.contains("the disk is full") && failed.err.count(u'\n') == 1,
                 qPrintable(failed.err));
        QCOMPARE(filesIn(disk.folder.path()), there);
        QCOMPARE(testing::bytesOf(earlier), QByteArray("an officer's own file"));

        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        const Run copied = cli(copy);
        QCOMPARE(copied.err, QString());
        QCOMPARE(copied.out, QByteArray("1 survey(s) copied, 10 vehicle(s)\n"));
        QCOMPARE(cli({"list", "--db", target}).out, QByteArray("031403-A\n"));
        QCOMPARE(filesIn(disk.folder.path()), (QStringList{"NEW.mdb", "NEW.mdb.part"}));
    }
};

QTEST_MAIN(FullDiskTest)
#include "test_cli_full_disk.moc"
