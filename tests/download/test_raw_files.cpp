// Raw downloads kept as ".svy" files: names, listing, load, save, delete, and
// names that would reach outside the application's folder.
#include "download/raw_files.h"
#include "file_bytes.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <csignal>
#endif

using namespace vimbel;

namespace {

// Writes a starting file straight to disk, not through the code being tested. The file closes when
// it goes out of scope, so the bytes are on disk when the caller goes on. A failed check marks the
// running test as failed but returns from this helper, not from the test.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Repeats a 9-byte record line and cuts the result to the exact size asked for, so the last line
// may be partial. For 6045 it builds 672 lines, 6048 bytes, and drops 3, which leaves "5,+,03" at
// the end.
QByteArray survey(qsizetype size) {
    QByteArray bytes;
    while (bytes.size() < size) {
        bytes += "5,+,030\r\n";
    }
    bytes.truncate(size);
    return bytes;
}

}  // namespace

// Each test that touches files makes its own temporary folder or small disk, which goes away with
// it. No state passes between tests, so they can run alone or in any order.
class RawFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void saveNameGetsTheExtensionUnlessItEndsWithItExactly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << "june3"
                               << "june3.svy";
        QTest::newRow("with extension") << "june3.svy"
                                        << "june3.svy";
        // The ending is compared with its case when a save name is made, so ".SVY" does not count
        // and a second ending is added. Listing and the name check do accept capitals.
        QTest::newRow("upper case") << "JUNE3.SVY"
                                    << "JUNE3.SVY.svy";
        // An empty name still becomes a file name, ".svy", which the name check accepts. The empty
        // name itself is refused there.
        QTest::newRow("empty") << ""
                               << ".svy";
    }
    void saveNameGetsTheExtensionUnlessItEndsWithItExactly() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QCOMPARE(rawFileSaveName(typed), saved);
    }

    void listHoldsTheSvyFilesInAnyCase() {
        QTemporaryDir dir;
        write(dir.filePath("b.svy"), "x");
        write(dir.filePath("A.SVY"), "x");
        write(dir.filePath("notes.txt"), "x");
        // A folder whose name ends in .svy must stay out of the list: the ending alone is not
        // enough, the entry has to be a file.
        QVERIFY(QDir(dir.path()).mkdir("folder.svy"));
        // The expected order is by name, although b.svy was created first.
        QCOMPARE(listRawFiles(dir.path()), QStringList({"A.SVY", "b.svy"}));
    }

    void namesThatReachElsewhereAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("parent folder") << "../june3.svy" << true;
        QTest::newRow("sub folder") << "sub/june3.svy" << true;
        // Backslashes and drive letters are refused on every platform, even where the file system
        // would take them as ordinary characters in a name.
        QTest::newRow("backslash") << "..\\june3.svy" << true;
        QTest::newRow("drive") << "C:june3.svy" << true;
        QTest::newRow("absolute") << "/tmp/june3.svy" << true;
        QTest::newRow("dot dot") << ".." << true;
        QTest::newRow("dot") << "." << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("plain") << "june3.svy" << false;
        // Two dots matter as a whole name or a path step, not inside a longer name.
        QTest::newRow("dots inside a name") << "june..svy" << false;
        QTest::newRow("only the extension") << ".svy" << false;
    }
    void namesThatReachElsewhereAreRefused() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QTemporaryDir outer;
        // The folder sits one level down, so "../june3.svy" lands on a real file that the test can
        // watch. The sub folder exists too, so a save into it would not fail merely for lack of a
        // folder.
        const QString folder = outer.filePath("app");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        write(outer.filePath("june3.svy"), "keep");

        QCOMPARE(!checkRawFileName(folder, name).ok, refused);
        QCOMPARE(!saveRawFile(folder, name, "new").ok, refused);
        // The save above must come first: it creates the file that accepted names then load. For
        // refused names the status has to be Failed and not Missing, which shows that the name was
        // turned down and not just absent.
        QCOMPARE(loadRawFile(folder, name).status == RawFileLoad::Status::Failed, refused);
        if (refused) {
            QCOMPARE(deleteRawFile(folder, name).ok, false);
            QCOMPARE(testing::bytesOf(outer.filePath("june3.svy")), QByteArray("keep"));
            QVERIFY(!QFile::exists(folder + "/sub/june3.svy"));
        }
    }

#ifdef Q_OS_UNIX
    // Where a link leads decides, not its name: both links end in .svy, but out.svy points at a
    // file beside the folder and alias.svy at one within it. All four operations must refuse the
    // first, and the outside file must keep its bytes.
    void linksAreFollowedOnlyInsideTheFolder() {
        QTemporaryDir outer;
        const QString folder = outer.filePath("app");
        QVERIFY(QDir().mkpath(folder));
        write(outer.filePath("secret"), "outside");
        write(folder + "/real.svy", "inside");
        QVERIFY(QFile::link(outer.filePath("secret"), folder + "/out.svy"));
        QVERIFY(QFile::link(folder + "/real.svy", folder + "/alias.svy"));

        QVERIFY(!checkRawFileName(folder, "out.svy").ok);
        QVERIFY(!saveRawFile(folder, "out.svy", "overwritten").ok);
        QCOMPARE(loadRawFile(folder, "out.svy").status, RawFileLoad::Status::Failed);
        QVERIFY(!deleteRawFile(folder, "out.svy").ok);
        QCOMPARE(testing::bytesOf(outer.filePath("secret")), QByteArray("outside"));

        QCOMPARE(loadRawFile(folder, "alias.svy").text, QByteArray("inside"));
    }
#endif

    // Saving adds a line end to whatever it is given, and loading hands back the stored bytes
    // unchanged. Text that already ends in CR LF therefore gets a second one, so each load and
    // save round makes the file two bytes longer.
    void savedTextLoadsBackWithCrLf() {
        QTemporaryDir dir;
        QVERIFY(saveRawFile(dir.path(), "june3.svy", "5,+,030,*").ok);
        QVERIFY(rawFileExists(dir.path(), "june3.svy"));
        const RawFileLoad loaded = loadRawFile(dir.path(), "june3.svy");
        QCOMPARE(loaded.status, RawFileLoad::Status::Loaded);
        QCOMPARE(loaded.text, QByteArray("5,+,030,*\r\n"));

        QVERIFY(saveRawFile(dir.path(), "june3.svy", loaded.text).ok);
        QCOMPARE(testing::bytesOf(dir.filePath("june3.svy")), QByteArray("5,+,030,*\r\n\r\n"));
    }

    void loadTellsMissingFromUnreadable() {
        QTemporaryDir dir;
        QCOMPARE(loadRawFile(dir.path(), "june3.svy").status, RawFileLoad::Status::Missing);
        QVERIFY(!rawFileExists(dir.path(), "june3.svy"));

        // Something is there under this name but cannot be read as a file, so the status is Failed
        // with a message naming it, not Missing.
        QVERIFY(QDir(dir.path()).mkdir("folder.svy"));
        const RawFileLoad loaded = loadRawFile(dir.path(), "folder.svy");
        QCOMPARE(loaded.status, RawFileLoad::Status::Failed);
        QVERIFY(loaded.problem.contains("folder.svy"));
    }

    // Saving over new1.svy on a disk with no room left: the old survey must
    // stay byte for byte, and the failure must be told.
    void failedSaveKeepsTheOldFile() {
        testing::SmallDisk disk(64);
        // Where the small disk cannot be set up, the test is skipped with the reason instead of
        // failing.
        if (!disk.ready()) {
            QSKIP(qPrintable(disk.why()));
        }
        const QByteArray old = survey(6045);
        write(disk.filePath("new1.svy"), old);
        // Filling comes after the old survey is written, which itself needs the room.
        QVERIFY(disk.fill());
        const Outcome failed = saveRawFile(disk.path(), "new1.svy", survey(6045));
        QVERIFY(!failed.ok);
        QVERIFY2(failed.why.contains("new1.svy") && failed.why.contains("No space left on device"),
                 qPrintable(failed.why));
        // A completed save would have added a line end and left 6047 bytes, and a write begun in
        // place could have cut the old text short; either would differ from these 6045.
        QCOMPARE(testing::bytesOf(disk.filePath("new1.svy")), old);
        // The listing includes hidden files, so a half-written temporary file left beside the
        // survey would show up here.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({".filler", "new1.svy"}));
    }

    // Only raw data files are loaded, saved and deleted: never the database,
    // its backup or empty copy, the program, nor any of them through a link.
    void onlyRawDataFilesAreTouched_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the database") << "vimbel.mdb" << true;
        QTest::newRow("the backup") << "vimbel.bak" << true;
        QTest::newRow("the empty database") << "vimbel.emp" << true;
        QTest::newRow("the program") << "vimbel" << true;
        QTest::newRow("the database in capitals") << "VIMBEL.MDB" << true;
        // The last ending decides, so .svy in the middle of a name does not make it a raw file.
        QTest::newRow("svy inside the name") << "x.svy.mdb" << true;
        QTest::newRow("svy in capitals") << "survey.SVY" << false;
#ifdef Q_OS_UNIX
        QTest::newRow("a link to the database") << "a.svy" << true;
        QTest::newRow("a link to a raw file") << "b.svy" << false;
#endif
    }
    void onlyRawDataFilesAreTouched() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QByteArray kept = "SQLite format 3";
        write(dir.filePath("vimbel.mdb"), kept);
        write(dir.filePath("june3.svy"), "5,+,030,*");
        // The link rows need their target on disk first. The database row needs nothing more, as
        // its file is written above; the other rows get a file with the same bytes, so a refusal
        // cannot come from the file being absent.
        if (name == "a.svy") {
            QVERIFY(QFile::link(dir.filePath("vimbel.mdb"), dir.filePath(name)));
        } else if (name == "b.svy") {
            QVERIFY(QFile::link(dir.filePath("june3.svy"), dir.filePath(name)));
        } else if (name != "vimbel.mdb") {
            write(dir.filePath(name), kept);
        }

        QCOMPARE(!checkRawFileName(dir.path(), name).ok, refused);
        // Loading is checked before saving and deleting, while the file still has its first
        // contents.
        QCOMPARE(loadRawFile(dir.path(), name).status,
                 refused ? RawFileLoad::Status::Failed : RawFileLoad::Status::Loaded);
        if (refused) {
            QVERIFY(!saveRawFile(dir.path(), name, "new").ok);
            const Outcome failed = deleteRawFile(dir.path(), name);
            QVERIFY(!failed.ok && failed.why.contains(name));
            QVERIFY(QFileInfo(dir.filePath(name)).exists());
            // For the link row this reads through the link to the database, which holds the same
            // bytes, so one expected value serves every refused row.
            QCOMPARE(testing::bytesOf(dir.filePath(name)), kept);
            QCOMPARE(testing::bytesOf(dir.filePath("vimbel.mdb")), kept);
        } else {
            const Outcome saved = saveRawFile(dir.path(), name, "new");
            QVERIFY2(saved.ok, qPrintable(saved.why));
            QCOMPARE(testing::bytesOf(dir.filePath(name)), QByteArray("new\r\n"));
            const Outcome deleted = deleteRawFile(dir.path(), name);
            QVERIFY2(deleted.ok, qPrintable(deleted.why));
            QVERIFY(!QFileInfo(dir.filePath(name)).exists());
        }
    }

    void deleteRemovesOrSaysWhyNot() {
        QTemporaryDir dir;
        write(dir.filePath("june3.svy"), "x");
        QVERIFY(deleteRawFile(dir.path(), "june3.svy").ok);
        QVERIFY(!QFile::exists(dir.filePath("june3.svy")));

        // Deleting the same name again is a failure that names the file, not a silent success.
        const Outcome missing = deleteRawFile(dir.path(), "june3.svy");
        QVERIFY(!missing.ok && missing.why.contains("june3.svy"));

        // A folder with a raw file's name passes for neither a file to remove nor a missing one:
        // the delete fails and the folder stays.
        QVERIFY(QDir(dir.path()).mkdir("folder.svy"));
        const Outcome folder = deleteRawFile(dir.path(), "folder.svy");
        QVERIFY(!folder.ok && folder.why.contains("folder.svy"));
        QVERIFY(QDir(dir.filePath("folder.svy")).exists());
    }
};

QTEST_MAIN(RawFilesTest)
#include "test_raw_files.moc"
