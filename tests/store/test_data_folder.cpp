// Where the program keeps its surveys: beside it in a portable install, in
// the per-user data folder otherwise, with real folders on disk.
#include "file_bytes.h"
#include "files/writable_folder.h"
#include "read_only_folder.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/maintenance_steps.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

const QString kShipped = QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp");

// Takes the first Radar row, or a null string when the table is empty. A result of "MPH" therefore
// shows that the file opens as a database, has its tables and holds its settings row.
QString radarModeOf(const QString& path) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT Radar_Mode FROM Radar"));
    return q.step() ? q.text(0) : QString();
}

// A Header row alone is enough for storedBatchNumbers to list the batch, so no vehicles are
// stored. The handle closes on return, before the caller looks at the file again.
void storeSurvey(const QString& path, const QString& batch) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("INSERT INTO Header (Batch_Number) VALUES (?1)"));
    q.bind(1, batch).run();
}

// A program folder with the shipped empty database and, when asked, a survey
// database holding one survey; a user folder not made yet.
struct Places {
    // Must stay the first member: app and user are built from it in declaration order. As it is
    // also destroyed last, the whole tree goes when the test ends.
    QTemporaryDir root;
    QString app = root.filePath(QStringLiteral("app"));
    QString user = root.filePath(QStringLiteral("home/.local/share/vimbel"));

    explicit Places(bool withDatabase) {
        QDir().mkpath(app);
        QFile::copy(kShipped, QDir(app).filePath(QStringLiteral("vimbel.emp")));
        if (withDatabase) {
            const QString db = databasePathIn(app);
            QFile::copy(kShipped, db);
            // QFile::copy carries the permissions over with the bytes, so a read-only shipped file
            // would give a read-only copy and the insert below would fail.
            QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
            storeSurvey(db, QStringLiteral("062103-A"));
        }
    }
    // The program folder is a parameter, so that a test can pass another path to it, such as the
    // read-only view. The one empty copy offered is looked for under that same path.
    DataPlaces places(const QString& appFolder) const {
        return {appFolder, user, {QDir(appFolder).filePath(QStringLiteral("vimbel.emp"))}};
    }
};

}  // namespace

class DataFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void writableFolderWithDatabaseIsPortable() {
        Places p(true);
        const DataFolder found = chooseDataFolder(p.places(p.app));
        QVERIFY(found.portable);
        QVERIFY(!found.madeNew);
        QCOMPARE(found.folder, QDir(p.app).absolutePath());
        // A portable start must not even create the user folder, or a later start would find two
        // places for surveys.
        QVERIFY(!QFileInfo::exists(p.user));
        QCOMPARE(QDir(p.app).entryList({QStringLiteral(".vimbel-write-*")}, QDir::Hidden),
                 QStringList());
    }

    // First start of an installed program: the user folder is made and the
    // empty database goes in as vimbel.mdb and as vimbel.emp; the second
    // start finds the surveys stored meanwhile.
    void installedProgramMakesTheUserDatabase() {
        Places p(false);
        const DataFolder first = chooseDataFolder(p.places(p.app));
        QVERIFY(!first.portable);
        QVERIFY(first.madeNew);
        QCOMPARE(first.folder, QDir(p.user).absolutePath());
        QCOMPARE(testing::bytesOf(databasePathIn(p.user)), testing::bytesOf(kShipped));
        QCOMPARE(testing::bytesOf(QDir(p.user).filePath(QStringLiteral("vimbel.emp"))),
                 testing::bytesOf(kShipped));
        QCOMPARE(radarModeOf(databasePathIn(p.user)), QStringLiteral("MPH"));
        // Nothing may be made in the program folder, since a database there would turn a later
        // start into a portable one.
        QVERIFY(!QFileInfo::exists(databasePathIn(p.app)));

        storeSurvey(databasePathIn(p.user), QStringLiteral("062103-A"));
        // Same places as the first call. Had this start copied the empty database again, the batch
        // stored just above would be missing from the list below.
        const DataFolder second = chooseDataFolder(p.places(p.app));
        QVERIFY(!second.madeNew);
        Database db = Database::open(databasePathIn(p.user));
        QCOMPARE(storedBatchNumbers(db), QStringList{"062103-A"});
    }

    void readOnlyProgramFolderFallsBack() {
        Places p(true);
        // The view stands for the same folder as p.app but refuses writes. Where the system cannot
        // provide one, the test is skipped with the reason.
        testing::ReadOnlyFolder view(p.app);
        if (!view.ready()) {
            QSKIP(qPrintable(view.why()));
        }
        QVERIFY(!folderIsWritable(view.path()));
        // The database with its survey is present here, so only the missing write access can keep
        // this from being a portable install.
        const DataFolder found = chooseDataFolder(p.places(view.path()));
        QVERIFY(!found.portable);
        QCOMPARE(found.folder, QDir(p.user).absolutePath());
        QCOMPARE(radarModeOf(databasePathIn(p.user)), QStringLiteral("MPH"));
        // The surveys in the program folder are left as they were.
        Database db = Database::open(databasePathIn(p.app));
        QCOMPARE(storedBatchNumbers(db), QStringList{"062103-A"});
    }

    // An upgrade ships a new empty database: the user folder's copy follows
    // it, the surveys stay.
    void emptyCopyFollowsTheShippedOne() {
        Places p(false);
        // This first call creates the user folder and its two files; the second call below then
        // meets an installed program that has been in use.
        chooseDataFolder(p.places(p.app));
        storeSurvey(databasePathIn(p.user), QStringLiteral("062103-A"));
        const QString own = QDir(p.user).filePath(QStringLiteral("vimbel.emp"));
        QFile stale(own);
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // These bytes are no database at all and differ from the shipped file in content and
        // length, so the comparison below holds only if the copy was replaced whole.
        stale.write("an older empty database");
        stale.close();
        chooseDataFolder(p.places(p.app));
        QCOMPARE(testing::bytesOf(own), testing::bytesOf(kShipped));
        Database db = Database::open(databasePathIn(p.user));
        QCOMPARE(storedBatchNumbers(db), QStringList{"062103-A"});
    }

    void noEmptyCopyAnywhereBuildsFromTheSchema() {
        QTemporaryDir root;
        const QString user = root.filePath(QStringLiteral("data"));
        // Neither the program folder nor the listed empty copy exists, so there is no file to
        // copy. The MPH row read below must then come from the schema itself.
        const DataFolder found = chooseDataFolder({root.filePath(QStringLiteral("nothing")),
                                                   user,
                                                   {root.filePath(QStringLiteral("no.emp"))}});
        QVERIFY(found.madeNew);
        QCOMPARE(radarModeOf(databasePathIn(user)), QStringLiteral("MPH"));
    }

    void unusableUserFolderIsNamed() {
        QTemporaryDir root;
        // An ordinary file is used as the parent because no folder can be made under one, whatever
        // rights the user running the test has.
        const QString file = root.filePath(QStringLiteral("a-file"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        try {
            chooseDataFolder({root.filePath(QStringLiteral("app")),
                              file + QStringLiteral("/vimbel"),
                              {kShipped}});
            // QFAIL leaves the slot by itself and is no StoreError, so the handler below sees only
            // what chooseDataFolder throws.
            QFAIL("a folder under a file was used");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("a-file")), qPrintable(e.message()));
        }
    }

    void userFolderFollowsTheEnvironment_data() {
        QTest::addColumn<bool>("dataHomeSet");
        QTest::newRow("XDG_DATA_HOME") << true;
        QTest::newRow("HOME only") << false;
    }
    void userFolderFollowsTheEnvironment() {
        QFETCH(bool, dataHomeSet);
        QTemporaryDir home;
        // Both variables belong to the whole process and are kept so that the tests after this one
        // see the old values.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        if (dataHomeSet) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        } else {
            // A data folder set in the surrounding session would win over HOME, so it has to go
            // for the fallback to .local/share to show.
            qunsetenv("XDG_DATA_HOME");
        }
        const DataPlaces places = standardDataPlaces(QStringLiteral("/opt/vimbel/bin"));
        // The environment is put back before the comparisons, because a failing QCOMPARE returns
        // at once and would skip it.
        qputenv("HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldData);
        QCOMPARE(places.userFolder,
                 home.filePath(dataHomeSet ? QStringLiteral("data/vimbel")
                                           : QStringLiteral(".local/share/vimbel")));
        // Order matters here: the copy beside the program comes before the one in the share folder
        // next to bin. Further entries may follow and are not checked.
        QCOMPARE(places.emptyCopies.mid(0, 2),
                 (QStringList{QStringLiteral("/opt/vimbel/bin/vimbel.emp"),
                              QStringLiteral("/opt/vimbel/share/vimbel/vimbel.emp")}));
    }
};

QTEST_MAIN(DataFolderTest)
#include "test_data_folder.moc"
