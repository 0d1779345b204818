// The whole-or-nothing file write behind every file the program saves: a new
// or replaced file holds every byte, and a full disk leaves the old file as
// it was, with nothing half-written beside it.
#include "file_bytes.h"
#include "files/durable_file.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

// The file is flushed and closed when it goes out of scope, so a caller can read the bytes back at
// once. A failed check returns from this helper only: the test counts as failed, but its next line
// still runs.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden and system names are asked for too, so a leftover working file shows even when its name
// starts with a dot. The list comes sorted by name, the order the tests expect.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Repeats a nine-byte record and cuts the last one to fit, so the size is exact: 6045 bytes are
// 671 records and the first six bytes of another. A size of 0 gives no bytes.
QByteArray survey(qsizetype size) {
    QByteArray bytes;
    while (bytes.size() < size) {
        bytes += "5,+,030\r\n";
    }
    bytes.truncate(size);
    return bytes;
}

// Empty when the step worked, else its reason; a refusal without one is a
// fault of its own.
QString whyNot(const Outcome& outcome) {
    if (outcome.ok) {
        return QString();
    }
    return outcome.why.isEmpty() ? QStringLiteral("refused without a reason") : outcome.why;
}

}  // namespace

class DurableFileTest : public QObject {
    Q_OBJECT

  private slots:
    void writesAndReplacesWholeFiles_data() {
        QTest::addColumn<QByteArray>("old");  // empty: no file before
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << QByteArray() << survey(6045);
        QTest::newRow("replaces a longer file") << survey(9000) << survey(6045);
        QTest::newRow("replaces a shorter file") << survey(10) << survey(6045);
        QTest::newRow("empty file") << survey(10) << QByteArray();
    }
    void writesAndReplacesWholeFiles() {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("new1.svy");
        if (!old.isEmpty()) {
            write(path, old);
        }
        QCOMPARE(whyNot(writeFileDurably(path, bytes)), QString());
        QCOMPARE(testing::bytesOf(path), bytes);
        QCOMPARE(filesIn(dir.path()), QStringList{"new1.svy"});
    }

    // The longest name the file system takes is replaced too: the working
    // file beside it has a short name of its own.
    void replacesAFileWithTheLongestName() {
        QTemporaryDir dir;
        const QString name = QString(251, u'j') + ".svy";
        write(dir.filePath(name), "old survey");
        QCOMPARE(whyNot(writeFileDurably(dir.filePath(name), "new survey")), QString());
        QCOMPARE(testing::bytesOf(dir.filePath(name)), QByteArray("new survey"));
        QCOMPARE(filesIn(dir.path()), QStringList{name});
    }

#ifdef Q_OS_UNIX
    void aLinkWritesTheFileItLeadsTo() {
        QTemporaryDir dir;
        write(dir.filePath("real.csv"), "old");
        QVERIFY(QFile::link(dir.filePath("real.csv"), dir.filePath("link.csv")));
        QCOMPARE(whyNot(writeFileDurably(dir.filePath("link.csv"), "new")), QString());
        QCOMPARE(testing::bytesOf(dir.filePath("real.csv")), QByteArray("new"));
        QVERIFY(QFileInfo(dir.filePath("link.csv")).isSymLink());
    }

    void keepsWhoMayReadTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("table.csv");
        write(path, "old");
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QFile::Permissions before = QFile::permissions(path);
        QCOMPARE(whyNot(writeFileDurably(path, "new")), QString());
        QCOMPARE(QFile::permissions(path), before);
    }
#endif

    // A table streamed in pieces, small ones gathered and large ones written
    // as they come, is the same file as the bytes written whole.
    void aFileWrittenInPiecesHoldsEveryPiece() {
        QTemporaryDir dir;
        const QString path = dir.filePath("vehicles.csv");
        write(path, "old");
        QByteArray whole;
        DurableFile file(path);
        QCOMPARE(whyNot(file.open()), QString());
        for (const qsizetype size : {9, 70000, 300000, 1, 262144, 5000}) {
            const QByteArray piece = survey(size);
            QVERIFY(file.write(piece));
            whole += piece;
        }
        QCOMPARE(testing::bytesOf(path), QByteArray("old"));
        QCOMPARE(whyNot(file.commit()), QString());
        QCOMPARE(testing::bytesOf(path), whole);
        QCOMPARE(filesIn(dir.path()), QStringList{"vehicles.csv"});
    }

    // The database fails half way through the rows: the writer is given up
    // without a commit.
    void aWriterGivenUpLeavesTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("vehicles.csv");
        write(path, "old");
        {
            DurableFile file(path);
            QCOMPARE(whyNot(file.open()), QString());
            QVERIFY(file.write(survey(400000)));
        }
        QCOMPARE(testing::bytesOf(path), QByteArray("old"));
        QCOMPARE(filesIn(dir.path()), QStringList{"vehicles.csv"});
    }

    void failuresLeaveNothingBehind_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("no such folder") << "missing/out.csv";
        QTest::newRow("a folder in the way") << "folder";
    }
    void failuresLeaveNothingBehind() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const Outcome failed = writeFileDurably(dir.filePath(name), "rows");
        QVERIFY(!failed.ok);
        QVERIFY(!failed.why.isEmpty());
        QCOMPARE(filesIn(dir.path()), QStringList());
        QCOMPARE(QDir(dir.filePath("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The disk fills up while the new file is written: before a single byte
    // (no room at all) or part way through.
    void aFullDiskLeavesTheOldFileAsItWas_data() {
        QTest::addColumn<bool>("roomForSome");
        QTest::addColumn<bool>("inPieces");
        QTest::newRow("no room") << false << false;
        QTest::newRow("room for part of it") << true << false;
        QTest::newRow("no room, in pieces") << false << true;
        QTest::newRow("room for part of it, in pieces") << true << true;
    }
    void aFullDiskLeavesTheOldFileAsItWas() {
        QFETCH(bool, roomForSome);
        QFETCH(bool, inPieces);
        testing::SmallDisk disk(64);
        if (!disk.ready()) {
            QSKIP(qPrintable(disk.why()));
        }
        const QByteArray old = survey(6045);
        write(disk.filePath("new1.svy"), old);
        QVERIFY(disk.fill());
        if (roomForSome) {
            QVERIFY(QFile::resize(disk.filePath(".filler"),
                                  QFileInfo(disk.filePath(".filler")).size() - 8192));
        }
        Outcome failed;
        if (inPieces) {
            DurableFile file(disk.filePath("new1.svy"));
            failed = file.open();
            for (int i = 0; failed.ok && i < 100 && file.write(survey(3000)); ++i) {
            }
            failed = failed.ok ? file.commit() : failed;
        } else {
            failed = writeFileDurably(disk.filePath("new1.svy"), survey(40000));
        }
        QVERIFY(!failed.ok);
        QVERIFY2(failed.why.contains("No space left on device"), qPrintable(failed.why));
        QCOMPARE(testing::bytesOf(disk.filePath("new1.svy")), old);
        QCOMPARE(filesIn(disk.path()), QStringList({".filler", "new1.svy"}));
    }
};

QTEST_MAIN(DurableFileTest)
#include "test_durable_file.moc"
