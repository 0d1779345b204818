// Raw downloads kept as ".svy" files: names, listing, load, save, delete, and
// names that would reach outside the application's folder.
#include "raw_files.h"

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

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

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
        QTest::newRow("upper case") << "JUNE3.SVY"
                                    << "JUNE3.SVY.svy";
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
        QVERIFY(QDir(dir.path()).mkdir("folder.svy"));
        QCOMPARE(listRawFiles(dir.path()), QStringList({"A.SVY", "b.svy"}));
    }

    void namesThatReachElsewhereAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("parent folder") << "../june3.svy" << true;
        QTest::newRow("sub folder") << "sub/june3.svy" << true;
        QTest::newRow("backslash") << "..\\june3.svy" << true;
        QTest::newRow("drive") << "C:june3.svy" << true;
        QTest::newRow("absolute") << "/tmp/june3.svy" << true;
        QTest::newRow("dot dot") << ".." << true;
        QTest::newRow("dot") << "." << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("plain") << "june3.svy" << false;
        QTest::newRow("dots inside a name") << "june..svy" << false;
        QTest::newRow("only the extension") << ".svy" << false;
    }
    void namesThatReachElsewhereAreRefused() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QTemporaryDir outer;
        const QString folder = outer.filePath("app");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        write(outer.filePath("june3.svy"), "keep");

        QCOMPARE(bool(refusedRawFileName(folder, name)), refused);
        QCOMPARE(bool(saveRawFile(folder, name, "new")), refused);
        QCOMPARE(loadRawFile(folder, name).status == RawFileLoad::Status::Failed, refused);
        if (refused) {
            QCOMPARE(deleteRawFile(folder, name).has_value(), true);
            QCOMPARE(contents(outer.filePath("june3.svy")), QByteArray("keep"));
            QVERIFY(!QFile::exists(folder + "/sub/june3.svy"));
        }
    }

#ifdef Q_OS_UNIX
    void linksAreFollowedOnlyInsideTheFolder() {
        QTemporaryDir outer;
        const QString folder = outer.filePath("app");
        QVERIFY(QDir().mkpath(folder));
        write(outer.filePath("secret"), "outside");
        write(folder + "/real.svy", "inside");
        QVERIFY(QFile::link(outer.filePath("secret"), folder + "/out.svy"));
        QVERIFY(QFile::link(folder + "/real.svy", folder + "/alias.svy"));

        QVERIFY(refusedRawFileName(folder, "out.svy"));
        QVERIFY(saveRawFile(folder, "out.svy", "overwritten"));
        QCOMPARE(loadRawFile(folder, "out.svy").status, RawFileLoad::Status::Failed);
        QVERIFY(deleteRawFile(folder, "out.svy"));
        QCOMPARE(contents(outer.filePath("secret")), QByteArray("outside"));

        QCOMPARE(loadRawFile(folder, "alias.svy").text, QByteArray("inside"));
    }
#endif

    void savedTextLoadsBackWithCrLf() {
        QTemporaryDir dir;
        QVERIFY(!saveRawFile(dir.path(), "june3.svy", "5,+,030,*"));
        QVERIFY(rawFileExists(dir.path(), "june3.svy"));
        const RawFileLoad loaded = loadRawFile(dir.path(), "june3.svy");
        QCOMPARE(loaded.status, RawFileLoad::Status::Loaded);
        QCOMPARE(loaded.text, QByteArray("5,+,030,*\r\n"));

        QVERIFY(!saveRawFile(dir.path(), "june3.svy", loaded.text));
        QCOMPARE(contents(dir.filePath("june3.svy")), QByteArray("5,+,030,*\r\n\r\n"));
    }

    void loadTellsMissingFromUnreadable() {
        QTemporaryDir dir;
        QCOMPARE(loadRawFile(dir.path(), "june3.svy").status, RawFileLoad::Status::Missing);
        QVERIFY(!rawFileExists(dir.path(), "june3.svy"));

        QVERIFY(QDir(dir.path()).mkdir("folder.svy"));
        const RawFileLoad loaded = loadRawFile(dir.path(), "folder.svy");
        QCOMPARE(loaded.status, RawFileLoad::Status::Failed);
        QVERIFY(loaded.problem.contains("folder.svy"));
    }

#ifdef Q_OS_LINUX
    // The new file cannot be made beside the old one (its working name is
    // longer than the file system allows), so the old survey must stay.
    void failedSaveKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString name = QString(251, 'j') + ".svy";
        write(dir.filePath(name), "old survey");
        const RawFileProblem failed = saveRawFile(dir.path(), name, "new survey");
        QVERIFY(failed);
        QVERIFY(failed->contains(name));
        QCOMPARE(contents(dir.filePath(name)), QByteArray("old survey"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({name}));
    }
#endif

    void deleteRemovesOrSaysWhyNot() {
        QTemporaryDir dir;
        write(dir.filePath("june3.svy"), "x");
        QVERIFY(!deleteRawFile(dir.path(), "june3.svy"));
        QVERIFY(!QFile::exists(dir.filePath("june3.svy")));

        const RawFileProblem missing = deleteRawFile(dir.path(), "june3.svy");
        QVERIFY(missing && missing->contains("june3.svy"));

        QVERIFY(QDir(dir.path()).mkdir("folder.svy"));
        const RawFileProblem folder = deleteRawFile(dir.path(), "folder.svy");
        QVERIFY(folder && folder->contains("folder.svy"));
        QVERIFY(QDir(dir.filePath("folder.svy")).exists());
    }
};

QTEST_MAIN(RawFilesTest)
#include "test_raw_files.moc"
