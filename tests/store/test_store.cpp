// The survey store on real database files in a temporary folder.
#include "database_faults.h"
#include "store/database.h"
#include "store/file_mechanics.h"
#include "store/schema.h"
#include "store/stored_forms.h"
#include "store/table_cursor.h"
#include "test_server.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <optional>
#include <thread>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

// The order matters as much as the names: the tests compare this list with the answer of
// tablesOf(), which comes sorted by name, and two lists match only when they agree place by place.
// A table added to the schema goes in here at its sorted place.
const QStringList kTables = {QStringLiteral("Agency"),  QStringLiteral("Breakdown"),
                             QStringLiteral("Header"),  QStringLiteral("Officer"),
                             QStringLiteral("Radar"),   QStringLiteral("Summary"),
                             QStringLiteral("Veh_Data")};

// Asks the engine's own catalogue, since the two engines keep it in different tables. On the
// server only the current schema is read, so the system's tables stay out of the answer. Both
// queries sort by name, which is what allows a plain comparison with kTables.
QStringList tablesOf(const Database& db) {
    Statement q(db, db.isServer()
                        ? QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE "
                                         "schemaname = current_schema() ORDER BY tablename")
                        : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "ORDER BY name"));
    QStringList names;
    while (q.step()) {
        names << q.text(0);
    }
    return names;
}

// The row joins whatever transaction is open on the handle. With none open it is stored at once,
// and other handles can read it as soon as the call returns; several tests lean on both
// behaviours.
void addAgency(Database& db, const QVariant& name) {
    Statement q(db, QStringLiteral("INSERT INTO Agency (Admin_Agency) VALUES (?1)"));
    q.bind(1, name);
    q.run();
}

// Vehicles of one survey whose offsets count from 0, stored at once.
void addOffsets(Database& db, const QString& batch, int vehicles) {
    // A failure on the way leaves this block without a commit, so either all the vehicles are
    // stored or none.
    Transaction t(db);
    BulkInsert add(db, QStringLiteral("Veh_Data"),
                   {QStringLiteral("Batch_Number"), QStringLiteral("Offset")});
    // Offsets run from 0 to vehicles - 1 in the order of storing, so a read ordered by rowid meets
    // Offset n at its n-th step, counted from 0. The long-read tests compare Offset with their own
    // counter and so notice a row lost, repeated or out of place.
    for (int i = 0; i < vehicles; ++i) {
        add.bind(1, batch).bind(2, i).add();
    }
    // The bulk insert gathers rows, so finish() has to come before commit(): the rows still
    // gathered belong to this transaction and must reach the engine while it is open.
    add.finish();
    t.commit();
}

QStringList agencies(const Database& db) {
    // Ordered by rowid, the order of storing, not by name. Tests compare the result with a list
    // written in the order they added the names, such as "kept 9999", "kept 19999", "after", which
    // sorting would change.
    Statement q(db, QStringLiteral("SELECT Admin_Agency FROM Agency ORDER BY rowid"));
    QStringList names;
    while (q.step()) {
        names << q.text(0);
    }
    return names;
}

}  // namespace

// Tests that concern both engines take an "engine" column from their data rows and call
// USE_ENGINE() before anything opens path_, because that step may replace the path with that of a
// new server database. The tests of shipped files, faults, compacting and repair leave it out and
// work on files alone. Qt runs init() before each data row, so no row sees what another stored in
// path_.
class StoreTest : public QObject {
    Q_OBJECT

  private:
    // One folder serves the whole run and goes with the test object. Files left by an earlier row
    // are still there for the next, so tests that reuse a name remove the file first.
    QTemporaryDir dir_;
    // Names the current row's database. Database::open() and TableCursor both take it, which lets
    // a test reach one database through several independent handles.
    QString path_;
    // Started once for all tests and shared by them; what separates the rows is the new database
    // that USE_ENGINE() makes on it.
    std::unique_ptr<TestServer> server_;

    // Rows for each engine: the file, and the server.
    static void engineRows() {
        // Tests with further columns do not call this helper but declare "engine" themselves, as
        // their first column, and repeat their rows for both engines.
        QTest::addColumn<QString>("engine");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("server") << QStringLiteral("server");
    }

// The test's database on its engine: the file made by init(), or a new
// database on the test server.
#define USE_ENGINE() VIMBEL_USE_ENGINE(server_, path_)

  private slots:
    void initTestCase() {
        server_ = std::make_unique<TestServer>();
    }
    // Stops the server while the test run is still going, not later when the test object itself is
    // destroyed.
    void cleanupTestCase() {
        server_.reset();
    }

    void init() {
        // Built from the function's name alone, so both engine rows of aggregatesOverNoRows get
        // the path vimbel-aggregatesOverNoRows.mdb. That is why the file of the row before has to
        // be removed before a new one is made. On the first row there is nothing to remove and the
        // failed removal is ignored.
        path_ = dir_.filePath(QStringLiteral("vimbel-%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(path_);
        createEmptyDatabase(path_);
    }

    void shippedDatabasesHoldTheSchema_data() {
        QTest::addColumn<QString>("file");
        // The folder and the file name are joined by the compiler as neighbouring literals, so
        // VIMBEL_APP_DIR must be defined as a quoted string for this to build.
        QTest::newRow("empty copy") << QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp");
    }
    void shippedDatabasesHoldTheSchema() {
        QFETCH(QString, file);
        // Opening switches a file to write-ahead logging: read a copy, so the
        // shipped files stay exactly as the build made them.
        const QString copy = dir_.filePath(QFileInfo(file).fileName());
        // QFile::copy() refuses to write over an existing file, so a copy left in the folder would
        // fail the check below.
        QFile::remove(copy);
        QVERIFY(QFile::copy(file, copy));
        Database db = Database::open(copy);
        QCOMPARE(tablesOf(db), kTables);
        Statement radar(db, QStringLiteral("SELECT Radar_Mode FROM Radar"));
        QVERIFY(radar.step());
        QCOMPARE(radar.text(0), QStringLiteral("MPH"));
        // A second step must find nothing: the shipped Radar table holds exactly one row, the one
        // with MPH.
        QVERIFY(!radar.step());
        // These three names are checked in the spelling the schema has. Code elsewhere has to ask
        // for them letter by letter like this, so a tidied spelling in the schema fails here.
        QVERIFY(db.fieldsOf(QStringLiteral("Summary")).contains(QStringLiteral("85th_Percentile")));
        QVERIFY(db.fieldsOf(QStringLiteral("Summary")).contains(QStringLiteral("Averge_Over")));
        QVERIFY(db.fieldsOf(QStringLiteral("Summary")).contains(QStringLiteral("Total_Receeding")));
    }

    void openingFailsWithTheEngineMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<StoreFault>("fault");
        // Empty content stands for no file at all: the test then writes nothing, expects opening
        // to fail, and at the end expects that the attempt has not made a file.
        QTest::newRow("missing file")
            << QByteArray() << QStringLiteral("unable to open") << StoreFault::CannotOpen;
        // One block of 4096 equal bytes has no SQLite header, so the file can be opened by the
        // system but is refused as a database. This keeps Damaged apart from CannotOpen.
        QTest::newRow("not a database")
            << QByteArray(4096, 'x') << QStringLiteral("not a database") << StoreFault::Damaged;
    }
    void openingFailsWithTheEngineMessage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(StoreFault, fault);
        const QString file = dir_.filePath(QStringLiteral("other.mdb"));
        QFile::remove(file);
        if (!content.isEmpty()) {
            // The file object ends with this block, which flushes and closes it. Database::open()
            // below then reads all 4096 bytes and not a file still waiting in a buffer.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            Database::open(file);
            QFAIL("opened");
        } catch (const StoreError& e) {
            // The message is checked by a part of the engine's wording, for the person who reads
            // it; the fault is checked exactly, because that is what calling code decides by.
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QCOMPARE(e.fault(), fault);
        }
        QCOMPARE(QFile::exists(file), !content.isEmpty());  // never created
    }

    // A write that the database refuses tells how, by SQLite's result code,
    // so that no caller has to read the message.
    void aRefusedWriteNamesTheFault_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<int>("code");
        QTest::addColumn<StoreFault>("fault");
        QTest::newRow("locked by another program") << "locked" << SQLITE_BUSY << StoreFault::Busy;
        QTest::newRow("read-only file") << "read-only" << SQLITE_READONLY << StoreFault::ReadOnly;
        QTest::newRow("full disk") << "full" << SQLITE_FULL << StoreFault::Full;
        QTest::newRow("damaged index") << "damaged" << SQLITE_CORRUPT << StoreFault::Damaged;
    }
    // Sets up one trouble, then writes until the database refuses. The code and the fault must
    // both fit the trouble; a write that goes through fails the test.
    void aRefusedWriteNamesTheFault() {
        QFETCH(QString, trouble);
        QFETCH(int, code);
        QFETCH(StoreFault, fault);
        // A folder of its own, not dir_, because it may be mounted over or filled to the last
        // byte. The mount is declared after it and so is destroyed first, while the folder still
        // stands.
        QTemporaryDir folder;
        Mounted mount;
        if (trouble == "full" || trouble == "read-only") {
            if (!kPrivateMounts) {
                QSKIP(kNoPrivateMounts);
            }
            if (trouble == "full") {
                // The small disk of 262144 bytes has to be mounted before the database is made, or
                // the file would lie on the ordinary disk below it and never run out of room.
                QVERIFY(mount.tmpfs(folder.path(), 256 * 1024));
            }
        }
        const QString path = folder.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        // A handle kept open keeps the log's shared memory, as the windows do.
        Database other = Database::open(path);
        QCOMPARE(agencies(other), QStringList());
        // Declared outside the branches so that the lock lasts until the end of the test. Made
        // inside its branch it would be released before the write is tried.
        std::unique_ptr<LockHolder> holder;
        if (trouble == "locked") {
            holder = std::make_unique<LockHolder>(path);
            QVERIFY(holder->holds());
        } else if (trouble == "read-only") {
            QVERIFY(mount.readOnly(path));
        } else if (trouble == "full") {
            QVERIFY(fillDisk(folder.path()));
        } else {
            // The damage is done to the file itself, so this test's open handle is closed first.
            // In the other three cases the handle stays open throughout.
            other.close();
            QVERIFY(damageIndex(path, QStringLiteral("Veh_Data_Speed")));
        }
        // The whole way from opening to commit lies inside the try, because the troubles do not
        // strike at the same step: one may stop the opening or the start of the transaction,
        // another an insert or the commit. The test asks only that one of them is refused with the
        // right fault.
        try {
            Database db = Database::open(path);
            Transaction transaction(db);
            Statement q(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Speed) "
                                           "VALUES ('062103-A', ?1)"));
            // A hundred rows with different speeds give the trouble room to show: they need space
            // on the disk, and they store values in Speed, the field whose index the last case
            // damages.
            for (int speed = 0; speed < 100; ++speed) {
                q.bind(1, speed);
                q.run();
            }
            transaction.commit();
            QFAIL("stored");
        } catch (const StoreError& e) {
            // SQLite's extended codes keep the basic code in their lowest byte.
            // SQLITE_READONLY_DIRECTORY is 1544, that is 8 + 6 * 256, and 1544 & 0xff gives 8,
            // SQLITE_READONLY. The mask makes the comparison hold whether the store reports basic
            // or extended codes.
            QCOMPARE(e.code() & 0xff, code);
            QCOMPARE(e.fault(), fault);
        }
    }

    // A database that cannot be written is still read: the surveys listed,
    // shown and printed, the traffic-flow table rebuilt in a copy of its own.
    void aDatabaseThatCannotBeWrittenIsRead_data() {
        QTest::addColumn<bool>("wholeFolder");
        QTest::addColumn<bool>("logged");  // opened before: kept with a write-ahead log
        QTest::newRow("read-only file, as shipped") << false << false;
        QTest::newRow("read-only folder, as shipped") << true << false;
        QTest::newRow("read-only folder, logged") << true << true;
    }
    // Makes a database with one agency, turns it read-only by a mount, and then expects three
    // things of one handle: rows are read, a write to Agency is refused, and a write to Breakdown
    // works.
    void aDatabaseThatCannotBeWrittenIsRead() {
        QFETCH(bool, wholeFolder);
        QFETCH(bool, logged);
        if (!kPrivateMounts) {
            QSKIP(kNoPrivateMounts);
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        {
            // open() would switch the file to write-ahead logging, so the rows that want it as
            // shipped go through create() instead. The block closes the handle before the mount
            // below makes the file read-only.
            Database db = logged ? Database::open(path) : Database::create(path);
            addAgency(db, QStringLiteral("Elm County"));
        }
        Mounted mount;
        // With only the file mounted read-only, other files can still be made beside it. With the
        // whole folder read-only they cannot, so a logged database has to be read without its
        // helper files being created.
        QVERIFY(mount.readOnly(wholeFolder ? folder.path() : path));

        // Holds the handle beyond the try block, so that only a failure to open is turned into a
        // test failure with its message. The steps after it have their own expectations about
        // StoreError.
        std::optional<Database> opened;
        try {
            opened.emplace(Database::open(path));
        } catch (const StoreError& e) {
            QFAIL(qPrintable(e.message()));
        }
        Database& db = *opened;
        QVERIFY(db.isReadOnly());
        QCOMPARE(agencies(db), QStringList{QStringLiteral("Elm County")});
        try {
            addAgency(db, QStringLiteral("Oak County"));
            QFAIL("stored");
        } catch (const StoreError& e) {
            QCOMPARE(e.fault(), StoreFault::ReadOnly);
        }
        // The same handle that has just refused an agency takes this row, since Breakdown lives in
        // the handle's own copy and not in the file that cannot be written.
        db.exec(QStringLiteral("INSERT INTO Breakdown (cCount) VALUES ('7')"));
        Statement q(db, QStringLiteral("SELECT ID, cCount FROM Breakdown"));
        QVERIFY(q.step());
        // The row got ID 1, so the copy numbers its rows itself and began empty.
        QCOMPARE(q.text(0) + ' ' + q.text(1), QStringLiteral("1 7"));
    }

    // A file kept with a log, on a disk with no room for the log's shared
    // memory, is read as it stands; a write there says the disk is full.
    // Once room is made, a write through such a handle opens the file
    // afresh and is stored, and another such handle reads what it wrote.
    void aFullDiskIsReadAsItStands() {
        if (!kPrivateMounts) {
            QSKIP(kNoPrivateMounts);
        }
        QTemporaryDir folder;
        Mounted mount;
        // The mount comes first, so that the database, its log and the filler all share the 262144
        // bytes.
        QVERIFY(mount.tmpfs(folder.path(), 256 * 1024));
        const QString path = folder.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(path);
        {
            // Opening here switches the file to a write-ahead log, and the end of the block closes
            // the handle. The two handles below therefore have to open a logged file on a disk
            // that is already full.
            Database db = Database::open(path);
            addAgency(db, QStringLiteral("Elm County"));
        }
        QVERIFY(fillDisk(folder.path()));

        Database reader = Database::open(path);
        Database writer = Database::open(path);
        // A full disk must not be mistaken for a read-only database: the flag stays false, and the
        // refused write is then reported as Full, not as ReadOnly.
        QVERIFY(!writer.isReadOnly());
        QCOMPARE(agencies(reader), QStringList{QStringLiteral("Elm County")});
        try {
            addAgency(writer, QStringLiteral("Oak County"));
            QFAIL("stored");
        } catch (const StoreError& e) {
            QCOMPARE(e.fault(), StoreFault::Full);
        }
        // Removing the file that filled the disk makes the room. Neither handle is reopened by the
        // test, so the write and the read below show that they recover by themselves.
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("filler"))));
        addAgency(writer, QStringLiteral("Oak County"));
        // The reader was opened and used before this write. It must not go on showing the file as
        // it stood when the disk was full.
        QCOMPARE(agencies(reader), (QStringList{"Elm County", "Oak County"}));
    }

    void aggregatesOverNoRows_data() {
        engineRows();
    }
    void aggregatesOverNoRows() {
        USE_ENGINE();
        Database db = Database::open(path_);
        // Without GROUP BY an aggregate query gives one row even when nothing matches: the count
        // is 0 and the average, smallest and largest are NULL. Callers therefore cannot take a row
        // as a sign that there were vehicles.
        Statement q(db, QStringLiteral("SELECT count(*) AS NumCount, avg(Speed) AS AVspeed, "
                                       "min(Speed) AS MinS, max(Speed) AS MaxS FROM Veh_Data "
                                       "WHERE Batch_Number = ?1"));
        q.bind(1, QStringLiteral("062103-A"));
        QVERIFY(q.step());
        // The names asked for differ in letter case from those in the query on purpose. PostgreSQL
        // folds an unquoted AVspeed to avspeed, so only a lookup that ignores case works alike on
        // both engines.
        QCOMPARE(q.integer("numcount"), 0);
        QVERIFY(q.isNull("AVspeed"));
        QVERIFY(q.isNull("MINS"));
        QVERIFY(q.value("MaxS").isNull());
    }

    void namesInEitherLetterCase_data() {
        engineRows();
    }
    // Names are mixed at each level: in the SQL text, in a statement's column lookup, and in a
    // cursor's table and field names.
    void namesInEitherLetterCase() {
        USE_ENGINE();
        Database db = Database::open(path_);
        Statement q(db, QStringLiteral("SELECT radar_mode FROM radar"));
        QVERIFY(q.step());
        QCOMPARE(q.text("RADAR_MODE"), QStringLiteral("MPH"));

        TableCursor header(path_, QStringLiteral("header"));
        header.open();
        // An empty table puts the cursor at both ends at once, which tells it from a cursor that
        // has merely walked past the last row.
        QVERIFY(header.eof() && header.bof());
        TableCursor radar(path_, QStringLiteral("radar"));
        radar.open();
        QCOMPARE(radar.text(QStringLiteral("radar_mode")), QStringLiteral("MPH"));
        // Set under one spelling and read before under another: both must reach the same field,
        // otherwise the last check would still see MPH.
        radar.setField(QStringLiteral("Radar_Mode"), QStringLiteral("KPH"));
        radar.update();
        QCOMPARE(radar.text(QStringLiteral("Radar_Mode")), QStringLiteral("KPH"));
    }

    void unknownFieldIsAnError_data() {
        engineRows();
    }
    void unknownFieldIsAnError() {
        USE_ENGINE();
        Database db = Database::open(path_);
        Statement q(db, QStringLiteral("SELECT Radar_Mode FROM Radar"));
        QVERIFY(q.step());
        // A wrong column name is found when the column is read, while a wrong table name, as
        // below, already throws when the statement is made. Code that catches StoreError has to
        // surround the construction too.
        QVERIFY_THROWS_EXCEPTION(StoreError, q.text("Speed"));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 Statement(db, QStringLiteral("SELECT x FROM Nowhere")));
    }

    // A row's columns read together come back as the readers of one column
    // give them: NULL told from empty text, an integer only where one is held.
    void columnsReadTogetherAsOneAtATime_data() {
        engineRows();
    }
    void columnsReadTogetherAsOneAtATime() {
        USE_ENGINE();
        Database db = Database::open(path_);
        Statement add(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                         "Veh_Direction, Speed, Time, Date) "
                                         "VALUES ('062103-A', ?1, ?2, ?3, ?4, ?5)"));
        // The two rows differ in what they leave out. Offset 7 has a value everywhere; Offset 8
        // has NULL for Speed and Date and an empty text for Time, so that NULL and empty stand
        // side by side.
        add.bind(1, qint64(7)).bind(2, QStringLiteral("+")).bind(3, qint64(35));
        add.bind(4, QStringLiteral("14:05")).bind(5, QStringLiteral("06/21/2003")).run();
        add.bind(1, qint64(8)).bind(2, QString()).bindNull(3);
        add.bind(4, QStringLiteral("")).bindNull(5).run();
        Statement q(db, QStringLiteral("SELECT Date, Time, Veh_Direction, Speed, Offset "
                                       "FROM Veh_Data ORDER BY Offset"));
        std::array<ColumnRead, 5> row{};
        for (int i = 0; i < 5; ++i) {
            row[size_t(i)].column = i;
            // Columns are numbered in the order of the SELECT, not of the INSERT: 3 and 4 are
            // Speed and Offset, and the three before them are read as text.
            row[size_t(i)].asInteger = i >= 3;
        }
        int rows = 0;
        while (q.step()) {
            q.read(row);
            for (const ColumnRead& c : row) {
                QCOMPARE(c.null, q.isNull(c.column));
                if (c.asInteger) {
                    QCOMPARE(c.integer.has_value(), q.isInteger(c.column));
                    // Presence was compared on the line before, so -1 merely fills both sides
                    // where Speed is NULL.
                    QCOMPARE(c.integer.value_or(-1),
                             q.isInteger(c.column) ? q.integer(c.column) : -1);
                } else {
                    QCOMPARE(c.text.toByteArray(), q.utf8(c.column).toByteArray());
                }
            }
            ++rows;
        }
        QCOMPARE(rows, 2);
        Statement again(db, QStringLiteral("SELECT Date, Time, Veh_Direction, Speed, Offset "
                                           "FROM Veh_Data ORDER BY Offset DESC"));
        // Descending order brings Offset 8 first. The checks that follow use fixed values, because
        // the loop above shows only that the two ways of reading agree, not that they are right.
        QVERIFY(again.step());
        again.read(row);
        QVERIFY(row[0].null);
        QVERIFY(!row[1].null);
        QVERIFY(row[1].text.isEmpty());
        QVERIFY(!row[3].integer);
        QCOMPARE(row[4].integer, std::optional<qint64>(8));
    }

    void textsKeepTheirExactForm_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        for (const QString& engine : {QStringLiteral("file"), QStringLiteral("server")}) {
            // The lambda returns a pointer because a deduced return type would drop the reference
            // and try to copy the row. That is why the lines below write *row(...) before adding
            // their values.
            const auto row = [&engine](const char* name) {
                return &QTest::addRow("%s: %s", qPrintable(engine), name);
            };
            *row("leading zeros") << engine << QStringLiteral("035");
            *row("blanks") << engine << QStringLiteral("  12 ");
            *row("apostrophe") << engine << QStringLiteral("O'Brien's corner");
            *row("quotes") << engine << QStringLiteral("Main \"St\" 'north'");
            *row("sql") << engine << QStringLiteral("x'); DROP TABLE Header; --");
            *row("tab, newline and backslash") << engine << QStringLiteral("a\tb\nc\\N d");
            *row("accents") << engine << QStringLiteral("Chemin de la Côte-Sainte-Thérèse");
        }
    }
    // Stores the text, finds it again by its own value, and reads it back. The round trip goes
    // through binding, storing and comparing, so a change in any of them shows, such as "035"
    // turned into 35.
    void textsKeepTheirExactForm() {
        USE_ENGINE();
        QFETCH(QString, text);
        Database db = Database::open(path_);
        // ?2 appears twice, so one bound value fills both fields.
        Statement add(db, QStringLiteral("INSERT INTO Header (Batch_Number, Violation_Alert, "
                                         "Location) VALUES (?1, ?2, ?2)"));
        add.bind(1, QStringLiteral("062103-A")).bind(2, text).run();
        Statement read(db, QStringLiteral("SELECT Violation_Alert, Location FROM Header WHERE "
                                          "Location = ?1"));
        read.bind(1, text);
        QVERIFY(read.step());
        QCOMPARE(read.text("Violation_Alert"), text);
        // Had the text with DROP TABLE been run as SQL instead of stored, Header would be gone
        // from this list.
        QCOMPARE(tablesOf(db), kTables);
    }

    // The bulk path gathers each row before the engine sees it: every text
    // comes back as bound, copied or in place, a field left unbound in a row
    // is empty even where the row before filled it, and a position past the
    // fields is refused.
    void bulkRowsKeepEachFieldAsBound_data() {
        engineRows();
    }
    void bulkRowsKeepEachFieldAsBound() {
        USE_ENGINE();
        Database db = Database::open(path_);
        // Tab, newline, carriage return and a backslash before N are marks that a line-based bulk
        // format could take for the end of a field, the end of a row or a NULL. They must arrive
        // as plain text.
        const QString odd = QStringLiteral("a\tb\nc\\N d\r Côte");
        {
            Transaction t(db);
            BulkInsert add(db, QStringLiteral("Veh_Data"),
                           {QStringLiteral("Batch_Number"), QStringLiteral("Offset"),
                            QStringLiteral("Veh_Direction")});
            QByteArray inPlace = "+";
            // 9007199254740993 is 2 to the power 53, plus 1, the first whole number a double
            // cannot hold. A detour through floating point would bring back ...992.
            add.bind(1, odd).bind(2, 9007199254740993LL).bindInPlace(3, inPlace).add();
            inPlace = "-";  // the row before is stored already
            // Offset is not bound in this row. It has to come out as NULL, not as the large number
            // of the row before, so bindings do not carry over between rows here as they may in a
            // prepared statement.
            add.bind(1, QByteArrayView("062103-A")).bindInPlace(3, inPlace).add();
            add.bindNull(1).bind(2, -1).bind(3, QString()).add();
            // Positions run from 1 to the number of fields, here 3, so both 4 and 0 are refused.
            // The refusals come between the last row and finish(), and the three rows must still
            // be stored.
            QVERIFY_THROWS_EXCEPTION(StoreError, add.bind(4, 1));
            QVERIFY_THROWS_EXCEPTION(StoreError, add.bindInPlace(0, inPlace));
            add.finish();
            t.commit();
        }
        Statement q(db, QStringLiteral("SELECT Batch_Number, Offset, Veh_Direction FROM Veh_Data "
                                       "ORDER BY rowid"));
        QStringList rows;
        while (q.step()) {
            QStringList fields;
            for (int i = 0; i < 3; ++i) {
                // NULL is spelled out to keep it apart from an empty text. The third row ends in a
                // bare bar: a default QString was bound there and is kept as empty text, while
                // bindNull() in its first field gives NULL.
                fields << (q.isNull(i) ? QStringLiteral("NULL") : q.text(i));
            }
            rows << fields.join(u'|');
        }
        QCOMPARE(rows,
                 (QStringList{odd + QStringLiteral("|9007199254740993|+"),
                              QStringLiteral("062103-A|NULL|-"), QStringLiteral("NULL|-1|")}));
    }

    void batchNumbersCompareWithLetterCase_data() {
        engineRows();
    }
    // Two batch numbers that differ only in the case of one letter are two surveys, while an exact
    // repeat is refused. A comparison that ignored case would fail at the second insert or count 2
    // at the end.
    void batchNumbersCompareWithLetterCase() {
        USE_ENGINE();
        Database db = Database::open(path_);
        Statement add(db, QStringLiteral("INSERT INTO Header (Batch_Number) VALUES (?1)"));
        add.bind(1, QStringLiteral("062103-A")).run();
        add.bind(1, QStringLiteral("062103-a")).run();  // another survey
        QVERIFY_THROWS_EXCEPTION(StoreError, add.bind(1, QStringLiteral("062103-A")).run());
        Statement q(db, QStringLiteral("SELECT count(*) FROM Header WHERE Batch_Number = ?1"));
        q.bind(1, QStringLiteral("062103-a"));
        QVERIFY(q.step());
        QCOMPARE(q.integer(0), 1);
    }

    void vehicleColumnsHoldNumbersAndOrderedDates_data() {
        engineRows();
    }
    void vehicleColumnsHoldNumbersAndOrderedDates() {
        USE_ENGINE();
        Database db = Database::open(path_);
        Statement add(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Speed, "
                                         "Date, Time) VALUES ('B', ?1, ?2, ?3, ?4)"));
        // Numbers are handed over as text here. "035" must be kept as 35, unlike the text fields
        // of Header, where leading zeros stay.
        add.bind(1, QStringLiteral("130"))
            .bind(2, QStringLiteral("035"))
            .bind(3, QStringLiteral("2003-06-21"))
            .bind(4, QStringLiteral("14:05"))
            .run();
        add.bind(1, 7)
            .bind(2, 9)
            .bind(3, QStringLiteral("2003-06-22"))
            .bind(4, QStringLiteral("09:00"))
            .run();
        // The second vehicle, with speed 9, must drop out. Compared as text "9" would come after
        // "10" and stay in. The date may be compared as text, since year, month and day stand in
        // that order.
        Statement q(db, QStringLiteral("SELECT Offset, Speed FROM Veh_Data "
                                       "WHERE Speed > 10 AND Date >= '2003-06-21' "
                                       "ORDER BY Date, Time"));
        QVERIFY(q.step());
        // The type is checked as well as the value, so a field that merely holds "130" as text
        // does not pass.
        QCOMPARE(q.value(0).typeId(), QMetaType::LongLong);
        QCOMPARE(q.value(1).typeId(), QMetaType::LongLong);
        QCOMPARE(q.value(0).toLongLong(), 130);
        QCOMPARE(q.integer(1), 35);
        QVERIFY(!q.step());
    }

    void rowsStoredThroughOneHandleAreSeenByAnother_data() {
        engineRows();
    }
    void rowsStoredThroughOneHandleAreSeenByAnother() {
        USE_ENGINE();
        Database writer = Database::open(path_);
        // Opened while the table is still empty, so the view has that state in hand when the row
        // is stored through another handle. After refresh() it must show the new row.
        TableCursor view(path_, QStringLiteral("Agency"));
        view.open();
        QVERIFY(view.isEmpty());
        addAgency(writer, QStringLiteral("County Sheriff"));
        Database reader = Database::open(path_);
        QCOMPARE(agencies(reader), QStringList{QStringLiteral("County Sheriff")});
        view.refresh();
        QCOMPARE(view.text(QStringLiteral("Admin_Agency")), QStringLiteral("County Sheriff"));
    }

    void transactionRollsBackUnlessCommitted_data() {
        engineRows();
    }
    void transactionRollsBackUnlessCommitted() {
        USE_ENGINE();
        Database db = Database::open(path_);
        {
            // The block ends without commit(), and leaving it undoes the insert. The second block
            // then shows that the same handle is ready for a new transaction straight away.
            Transaction t(db);
            addAgency(db, QStringLiteral("lost"));
        }
        {
            Transaction t(db);
            addAgency(db, QStringLiteral("kept"));
            t.commit();
        }
        QCOMPARE(agencies(db), QStringList{QStringLiteral("kept")});
    }

    // After many rows at once the server learns of them at once, but not
    // inside a transaction, which goes on unharmed; a file does nothing.
    void serverLearnsOfNewRowsOutsideATransaction_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("file") << QStringLiteral("file") << false;
        QTest::newRow("server") << QStringLiteral("server") << false;
        QTest::newRow("server, in a transaction") << QStringLiteral("server") << true;
    }
    void serverLearnsOfNewRowsOutsideATransaction() {
        USE_ENGINE();
        QFETCH(bool, inTransaction);
        Database db = Database::open(path_);
        {
            Transaction t(db);
            addAgency(db, QStringLiteral("before"));
            if (inTransaction) {
                // PostgreSQL refuses further statements in a transaction once one has failed. If
                // this call caused an error there, the next insert and the commit would fail too,
                // and the two names expected below would not be stored.
                db.learnNewRows(QStringLiteral("Agency"));
                addAgency(db, QStringLiteral("after"));
            }
            t.commit();
        }
        if (!inTransaction) {
            db.learnNewRows(QStringLiteral("Agency"));
        }
        QCOMPARE(agencies(db).size(), inTransaction ? 2 : 1);
        if (db.isServer()) {
            // The server's own statistics tell whether it has looked at the table. The name is a
            // text value here, so it is written exactly as the schema spells it. Inside the
            // transaction the answer must be 0: the call was passed over, not put off until the
            // commit.
            Statement learnt(db, QStringLiteral("SELECT last_analyze IS NOT NULL FROM "
                                                "pg_stat_user_tables WHERE relname = 'Agency'"));
            QVERIFY(learnt.step());
            QCOMPARE(learnt.integer(0), inTransaction ? 0 : 1);
        }
    }

    // A long read (more vehicles than the server sends at a time) with work
    // of its own between its rows: lookups, a name stored and committed (seen
    // by another desk at once), a change rolled back, and a read begun in a
    // transaction that was rolled back under it.
    void aLongReadLeavesRoomForOtherWork_data() {
        engineRows();
    }
    void aLongReadLeavesRoomForOtherWork() {
        USE_ENGINE();
        // Long enough for the work between rows to happen twice, at rows 9999 and 19999, with 5003
        // rows still to be read after the second time.
        constexpr int kVehicles = 25003;
        Database db = Database::open(path_);
        addOffsets(db, QStringLiteral("010224-A"), kVehicles);
        Statement all(db, QStringLiteral("SELECT Offset FROM Veh_Data ORDER BY rowid"));
        int read = 0;
        QStringList seenElsewhere;
        while (all.step()) {
            QCOMPARE(all.integer(0), qint64(read));
            if (read % 10000 == 9999) {
                // A second statement on the same handle while the first is part way through. It
                // must get its own answer, and the outer read must go on at the row where it
                // stopped.
                Statement count(db, QStringLiteral("SELECT count(*) FROM Veh_Data"));
                QVERIFY(count.step());
                QCOMPARE(count.integer(0), qint64(kVehicles));
                {
                    Transaction kept(db);
                    addAgency(db, QStringLiteral("kept %1").arg(read));
                    kept.commit();
                }
                {
                    // Undone while the outer read is still open. The rows not yet read must
                    // survive the rollback, and "lost" must not appear in the final list.
                    Transaction lost(db);
                    addAgency(db, QStringLiteral("lost"));
                }
                // The other desk is played by a thread with a handle of its own. It is joined at
                // once, so the list it fills by reference is complete before the check, and the
                // outer read waits meanwhile.
                std::thread([&] { seenElsewhere = agencies(Database::open(path_)); }).join();
                QVERIFY2(seenElsewhere.contains(QStringLiteral("kept %1").arg(read)),
                         qPrintable(seenElsewhere.join(u',')));
            }
            ++read;
        }
        QCOMPARE(read, kVehicles);
        {
            // Kept behind a pointer so that the test can choose the moment it is destroyed, apart
            // from the blocks of the two transactions.
            auto left = std::make_unique<Statement>(
                db, QStringLiteral("SELECT Offset FROM Veh_Data ORDER BY rowid"));
            {
                Transaction lost(db);
                QVERIFY(left->step());
            }
            Transaction next(db);
            // The statement began in the transaction that was rolled back and is dropped inside
            // the next one. Its cleaning up must not touch the new transaction, or "after" would
            // be missing.
            left.reset();
            addAgency(db, QStringLiteral("after"));
            next.commit();
        }
        QCOMPARE(agencies(db), (QStringList{"kept 9999", "kept 19999", "after"}));
    }

    // A query is one statement however many rows it brings, whether it is
    // read to its end, left part way (a long one stopped at the server, but
    // not inside a transaction, which carries on), or fails part way (the
    // failure told at its row, also when another statement took the rest of
    // the rows in first); the connection serves the next statement after
    // each, which no late stop reaches.
    void aQueryIsOneStatementHoweverLong_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("how");
        for (const char* engine : {"file", "server"}) {
            for (const char* how : {"whole", "left", "left long", "left long in a transaction",
                                    "failing", "failing after a lookup"}) {
                QTest::addRow("%s, %s", engine, how)
                    << QString::fromLatin1(engine) << QString::fromLatin1(how);
            }
        }
    }
    void aQueryIsOneStatementHoweverLong() {
        USE_ENGINE();
        QFETCH(QString, how);
        constexpr int kVehicles = 25003;
        // Offset - 20000 is zero in the row with Offset 20000. The rows with Offsets 0 to 19999
        // come before it, so on the server the loop has counted 20000 rows when the error arrives.
        constexpr int kFailsAt = 20000;
        Database db = Database::open(path_);
        addOffsets(db, QStringLiteral("010224-A"), kVehicles);
        const bool failing = how.startsWith(QLatin1String("failing"));
        const bool left = how.startsWith(QLatin1String("left"));
        // Such a case also counts as left, since its name starts with that word too; it breaks off
        // after 10 rows like the short one, but from a query of 5000000 rows made up by the
        // engine.
        const bool leftLong = how.startsWith(QLatin1String("left long"));
        // The file divides by zero as NULL; the server refuses it, at that
        // row when the rows are not sorted first.
        const QString sql =
            failing    ? QStringLiteral("SELECT Offset, 1 / (Offset - %1) FROM Veh_Data").arg(kFailsAt)
            : leftLong ? QStringLiteral("SELECT i FROM (WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                                        "SELECT i + 1 FROM n WHERE i < 4999999) SELECT i FROM n) m")
                       : QStringLiteral("SELECT Offset FROM Veh_Data ORDER BY rowid");
        // Open only in the one case that asks for it. Being declared out here it outlives the
        // query, so the test can commit it after the query was broken off and see that it was
        // still whole.
        std::optional<Transaction> around;
        if (how.endsWith(QLatin1String("in a transaction"))) {
            around.emplace(db);
            addAgency(db, QStringLiteral("around"));
        }
        // Taken after the vehicles, the transaction and its agency were sent, so the difference
        // below counts the query alone.
        const qint64 sentBefore = db.statementsSent();
        int read = 0;
        bool thrown = false;
        {
            Statement q(db, sql);
            try {
                while (q.step()) {
                    QCOMPARE(q.integer(0), qint64(read));
                    ++read;
                    if (left && read == 10) {
                        break;
                    }
                    if (how == QLatin1String("failing after a lookup") && read == 10) {
                        // This lookup comes after 10 rows, long before the division fails. The
                        // error met while the remaining rows are taken in must be kept back: the
                        // lookup succeeds, and the loop still fails only after row 19999.
                        Statement count(db, QStringLiteral("SELECT count(*) FROM Veh_Data"));
                        QVERIFY(count.step());
                        QCOMPARE(count.integer(0), qint64(kVehicles));
                    }
                }
            } catch (const StoreError&) {
                thrown = true;
            }
        }
        const bool serverFails = failing && db.isServer();
        QCOMPARE(thrown, serverFails);
        // Three outcomes: 20000 rows where the server fails, 10 where the test broke off, and
        // otherwise all 25003. The last also holds for the failing query on a file, which goes on
        // past the NULL.
        QCOMPARE(read, serverFails ? kFailsAt : left ? 10 : kVehicles);
        // The lookup case is left out because its count query is sent too and would add to the
        // number.
        if (db.isServer() && how != QLatin1String("failing after a lookup")) {
            QCOMPARE(db.statementsSent() - sentBefore, 2);  // prepared, then run
        }
        Statement count(db, QStringLiteral("SELECT count(*) FROM Veh_Data"));
        QVERIFY(count.step());
        QCOMPARE(count.integer(0), qint64(kVehicles));
        if (around) {
            around->commit();
            QCOMPARE(agencies(db), QStringList{QStringLiteral("around")});
        }
    }

    // One query run for a short survey, then twice for a long one (the
    // server streams the second run, whose rest is taken in when a name is
    // stored part way, and reads the third a chunk at a time): every run
    // brings its own rows, in order.
    void aQueryReadsEachRunWhateverItsLength_data() {
        engineRows();
    }
    void aQueryReadsEachRunWhateverItsLength() {
        USE_ENGINE();
        Database db = Database::open(path_);
        addOffsets(db, QStringLiteral("010224-A"), 3);
        addOffsets(db, QStringLiteral("010324-B"), 25003);
        Statement q(db, QStringLiteral("SELECT Offset FROM Veh_Data WHERE Batch_Number = ?1 "
                                       "ORDER BY rowid"));
        // The same statement serves all three runs. The short one comes first, so whatever the
        // store concludes from it about the length must not harm the long ones.
        for (const auto& [batch, vehicles] :
             {std::pair{"010224-A", 3}, std::pair{"010324-B", 25003},
              std::pair{"010324-B", 25003}}) {
            q.bind(1, QString::fromLatin1(batch));
            int read = 0;
            while (q.step()) {
                QCOMPARE(q.integer(0), qint64(read));
                // The survey with 3 vehicles never gets here, so only the two long runs store a
                // name, and the final list holds "during 25003" twice.
                if (read == 5000) {
                    Transaction t(db);
                    addAgency(db, QStringLiteral("during %1").arg(vehicles));
                    t.commit();
                }
                ++read;
            }
            QCOMPARE(read, vehicles);
            // Ends this run before another batch number is bound, so the next step() starts from
            // that survey's first row.
            q.reset();
        }
        QCOMPARE(agencies(db), (QStringList{"during 25003", "during 25003"}));

        // A value the server refuses for a number field ends that query
        // only; the file compares it as a text and finds nothing.
        Statement refused(db, QStringLiteral("SELECT count(*) FROM Veh_Data WHERE Speed = ?1"));
        // Binding stands outside the try: it has to succeed on both engines, and the refusal is
        // expected only when the query is stepped.
        refused.bind(1, QStringLiteral("fast"));
        bool thrown = false;
        try {
            QVERIFY(refused.step());
            QCOMPARE(refused.integer(0), qint64(0));
        } catch (const StoreError& e) {
            thrown = true;
            // A value that does not fit the field is no trouble with the database itself, so none
            // of the named faults applies.
            QCOMPARE(e.fault(), StoreFault::None);
        }
        QCOMPARE(thrown, db.isServer());
        // The handle must go on serving after the refusal, with both names still there.
        QCOMPARE(agencies(db).size(), 2);
    }

    void cursorWalksInStoredOrderAndDeletesInPlace_data() {
        engineRows();
    }
    // Walks A, B, C and deletes on the way. What matters is the place after a deletion: the view
    // stays at the gap, and the next move leads to the row behind it.
    void cursorWalksInStoredOrderAndDeletesInPlace() {
        USE_ENGINE();
        Database db = Database::open(path_);
        for (const char* name : {"A", "B", "C"}) {
            addAgency(db, QString::fromLatin1(name));
        }
        TableCursor view(path_, QStringLiteral("Agency"));
        view.open();
        QSignalSpy moved(&view, &TableCursor::currentChanged);
        QCOMPARE(view.recordCount(), 3);
        QCOMPARE(view.firstField().toString(), QStringLiteral("A"));
        view.moveNext();
        QCOMPARE(view.firstField().toString(), QStringLiteral("B"));
        view.deleteCurrent();
        // From the gap left by B this must lead to C. Had the deletion already moved the view on,
        // the step would run past C to the end.
        view.moveNext();
        QCOMPARE(view.firstField().toString(), QStringLiteral("C"));
        view.moveNext();
        QVERIFY(view.eof());
        QVERIFY(view.firstField().isNull());
        // Also brings the view back from beyond the end. With B gone the last row is C, and once
        // that is deleted the next move finds nothing.
        view.moveLast();
        view.deleteCurrent();
        view.moveNext();
        QVERIFY(view.eof());
        QCOMPARE(agencies(db), QStringList{QStringLiteral("A")});
        // A lower limit: the test makes five moves, four with moveNext() and one with moveLast().
        // Whether a deletion signals as well is left open.
        QVERIFY(moved.count() >= 5);
    }

    void editsAreStoredWhenTheViewLeavesTheRow_data() {
        engineRows();
    }
    void editsAreStoredWhenTheViewLeavesTheRow() {
        USE_ENGINE();
        Database db = Database::open(path_);
        addAgency(db, QStringLiteral("A"));
        addAgency(db, QStringLiteral("B"));
        TableCursor view(path_, QStringLiteral("Agency"));
        view.open();
        view.setField(QStringLiteral("Admin_Agency"), QStringLiteral("A2"));
        // No update() is called: leaving the row is what stores "A2". The refresh() and the moves
        // further down must store a pending row in the same way.
        view.moveNext();
        view.addNew();
        view.setField(QStringLiteral("admin_agency"), QStringLiteral("New"));
        QVERIFY(view.isAdding());
        view.refresh();
        QCOMPARE(agencies(db),
                 (QStringList{QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("New")}));
        view.addNew();  // a new row left without typing is stored as a null name
        view.moveFirst();
        // Four rows: "A2", "B", "New" and the one with no name, which moveFirst() stored when it
        // left the new row.
        QCOMPARE(view.recordCount(), 4);
        view.moveLast();
        QVERIFY(view.firstField().isNull());
        view.addNew();
        view.setField(QStringLiteral("Admin_Agency"), QStringLiteral("Last"));
        view.moveLast();  // the row stored on the way is the new last row
        QCOMPARE(view.firstField().toString(), QStringLiteral("Last"));
    }

    void closeDropsAPendingEdit_data() {
        engineRows();
    }
    // The counterpart of the test above: moving and refreshing store a pending row, closing gives
    // it up. A caller that wants to keep the edit has to call update() or move before close().
    void closeDropsAPendingEdit() {
        USE_ENGINE();
        TableCursor view(path_, QStringLiteral("Agency"));
        view.open();
        view.addNew();
        view.setField(QStringLiteral("Admin_Agency"), QStringLiteral("unsaved"));
        view.close();
        QVERIFY(agencies(Database::open(path_)).isEmpty());
    }

    void readOnlyViewRefusesChanges_data() {
        engineRows();
    }
    void readOnlyViewRefusesChanges() {
        USE_ENGINE();
        TableCursor view(path_, QStringLiteral("Radar"));
        // Set before open(), so the view is read-only from its first row.
        view.setReadOnly(true);
        view.open();
        // The refusal comes when the field is set, not later when the row would be stored, so no
        // edit is left pending.
        QVERIFY_THROWS_EXCEPTION(StoreError, view.setField(QStringLiteral("Radar_Mode"), 1));
        QVERIFY_THROWS_EXCEPTION(StoreError, view.deleteCurrent());
    }

    void findFirstTakesTheTextAsAValue_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        for (const QString& engine : {QStringLiteral("file"), QStringLiteral("server")}) {
            const auto row = [&engine](const char* name) {
                return &QTest::addRow("%s: %s", qPrintable(engine), name);
            };
            *row("apostrophe") << engine << QStringLiteral("O'Brien") << true
                               << QStringLiteral("O'Brien") << QStringLiteral("Twin");
            *row("first of two alike") << engine << QStringLiteral("Twin") << true
                                       << QStringLiteral("Twin") << QStringLiteral("Twin");
            // A find that matches nothing leaves the view where it stood.
            *row("letter case counts") << engine << QStringLiteral("twin") << false
                                       << QStringLiteral("Alpha") << QStringLiteral("O'Brien");
            *row("quote injection") << engine << QStringLiteral("x' OR '1'='1") << false
                                    << QStringLiteral("Alpha") << QStringLiteral("O'Brien");
        }
    }
    void findFirstTakesTheTextAsAValue() {
        USE_ENGINE();
        QFETCH(QString, wanted);
        QFETCH(bool, found);
        QFETCH(QString, current);
        QFETCH(QString, next);
        Database db = Database::open(path_);
        for (const char* name : {"Alpha", "O'Brien", "Twin", "Twin"}) {
            addAgency(db, QString::fromLatin1(name));
        }
        TableCursor view(path_, QStringLiteral("Agency"));
        view.open();
        // The row after the found one is checked too. For "Twin" it must be the second "Twin",
        // which shows that the first of the two was found. After a failed search the view is still
        // on "Alpha" and moves on to "O'Brien".
        QCOMPARE(view.findFirst(QStringLiteral("Admin_Agency"), wanted), found);
        QCOMPARE(view.firstField().toString(), current);
        view.moveNext();
        QCOMPARE(view.firstField().toString(), next);
    }

    // Every form a date or time is kept or shown in, read by its one reader:
    // the value read ("yyyy-MM-dd" or "HH:mm"), or nothing when refused.
    void datesAndTimesAreReadInTheirForms_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("text");
        // Only the reader of shown dates takes this year; in the other rows it just fills the
        // column. It settles the century of a two-digit year: '99 near 2003 is 1999, and '00 near
        // 1998 is 2000.
        QTest::addColumn<int>("nearYear");
        QTest::addColumn<QString>("read");
        const int sign = kTwoDigitYearsNear;
        const auto row = [](const char* name) { return &QTest::newRow(name); };
        *row("stored date") << "stored date"
                            << "2003-06-21" << sign << "2003-06-21";
        *row("stored date, leap day") << "stored date"
                                      << "2004-02-29" << sign << "2004-02-29";
        *row("stored date, 02/30") << "stored date"
                                   << "2003-02-30" << sign << "";
        *row("stored date, shown form") << "stored date"
                                        << "06/21/2003" << sign << "";
        *row("stored date, blank") << "stored date"
                                   << "" << sign << "";
        *row("stored time") << "stored time"
                            << "14:05" << sign << "14:05";
        *row("stored time, midnight") << "stored time"
                                      << "00:00" << sign << "00:00";
        *row("stored time, 24:00") << "stored time"
                                   << "24:00" << sign << "";
        *row("stored time, 9:5") << "stored time"
                                 << "9:5" << sign << "";
        *row("stored time, blank") << "stored time"
                                   << "" << sign << "";
        *row("shown date, four-digit year") << "shown date"
                                            << "06/21/2003" << sign << "2003-06-21";
        *row("shown date, two-digit year") << "shown date"
                                           << "06/21/03" << sign << "2003-06-21";
        *row("shown date, single digits") << "shown date"
                                          << "6/1/03" << sign << "2003-06-01";
        *row("shown date, blanks around") << "shown date"
                                          << " 06/21/2003 " << sign << "2003-06-21";
        *row("shown date, last century in full") << "shown date"
                                                 << "12/31/1999" << sign << "1999-12-31";
        *row("shown date, '99 is in the sign's century") << "shown date"
                                                         << "12/31/99" << sign << "2099-12-31";
        *row("shown date, '99 near 2003") << "shown date"
                                          << "12/31/99" << 2003 << "1999-12-31";
        *row("shown date, '00 near 1998") << "shown date"
                                          << "01/02/00" << 1998 << "2000-01-02";
        *row("shown date, leap day") << "shown date"
                                     << "02/29/04" << sign << "2004-02-29";
        *row("shown date, 02/30") << "shown date"
                                  << "02/30/2003" << sign << "";
        *row("shown date, 02/29 of a common year") << "shown date"
                                                   << "02/29/2003" << sign << "";
        *row("shown date, month 13") << "shown date"
                                     << "13/45/2003" << sign << "";
        *row("shown date, one-digit year") << "shown date"
                                           << "06/21/3" << sign << "";
        *row("shown date, blank inside") << "shown date"
                                         << "06/ 21/2003" << sign << "";
        *row("shown date, sign") << "shown date"
                                 << "+6/21/2003" << sign << "";
        *row("shown date, dashes") << "shown date"
                                   << "06-21-2003" << sign << "";
        *row("shown date, stored form") << "shown date"
                                        << "2003-06-21" << sign << "";
        *row("shown date, blank") << "shown date"
                                  << "" << sign << "";
        *row("shown date, blanks only") << "shown date"
                                        << "   " << sign << "";
        *row("shown time, 24-hour") << "shown time"
                                    << "14:05" << sign << "14:05";
        *row("shown time, one-digit hour") << "shown time"
                                           << "9:05" << sign << "09:05";
        *row("shown time, blanks around") << "shown time"
                                          << " 14:05 " << sign << "14:05";
        *row("shown time, afternoon") << "shown time"
                                      << "02:30 PM" << sign << "14:30";
        *row("shown time, after midnight") << "shown time"
                                           << "12:05 am" << sign << "00:05";
        *row("shown time, noon") << "shown time"
                                 << "12:00 PM" << sign << "12:00";
        *row("shown time, 13 o'clock PM") << "shown time"
                                          << "13:10 PM" << sign << "";
        *row("shown time, 00 AM") << "shown time"
                                  << "00:05 AM" << sign << "";
        *row("shown time, 24:00") << "shown time"
                                  << "24:00" << sign << "";
        *row("shown time, minute 60") << "shown time"
                                      << "23:60" << sign << "";
        *row("shown time, 9:5") << "shown time"
                                << "9:5" << sign << "";
        *row("shown time, one-digit minute") << "shown time"
                                             << "14:5" << sign << "";
        *row("shown time, no number") << "shown time"
                                      << "1x:05" << sign << "";
        *row("shown time, blank") << "shown time"
                                  << "" << sign << "";
        *row("shown time, blanks only") << "shown time"
                                        << "  " << sign << "";
    }
    void datesAndTimesAreReadInTheirForms() {
        QFETCH(QString, form);
        QFETCH(QString, text);
        QFETCH(int, nearYear);
        QFETCH(QString, read);
        // What was read is turned back into text in the stored form before comparing. A refused
        // text gives an empty string here, which is why the rows for refusals expect "".
        QString got;
        if (form == QLatin1String("stored date")) {
            got = storedDate(dateFromStored(text));
        } else if (form == QLatin1String("stored time")) {
            got = storedTime(timeFromStored(text));
        } else if (form == QLatin1String("shown date")) {
            got = storedDate(dateFromShown(text, nearYear));
        } else {
            got = storedTime(timeFromShown(text));
        }
        QCOMPARE(got, read);
    }

    void breakdownKeepsInsertionOrder_data() {
        engineRows();
    }
    void breakdownKeepsInsertionOrder() {
        USE_ENGINE();
        Database db = Database::open(path_);
        Statement add(db, QStringLiteral("INSERT INTO Breakdown (cDate, cTime) VALUES (?1, ?2)"));
        // Chosen so that sorting would give another order: the dashes would come first and 00:00
        // before 14:00. A table that runs past midnight, with its rule between the days, depends
        // on being read back as it was stored.
        const QStringList times = {QStringLiteral("14:00 - 14:15"),
                                   QStringLiteral("--------------------"),
                                   QStringLiteral("00:00 - 00:15")};
        for (const QString& t : times) {
            add.bind(1, QStringLiteral("06/21/03")).bind(2, t).run();
        }
        TableCursor view(path_, QStringLiteral("breakdown"));
        view.open();
        QStringList seen;
        for (; !view.eof(); view.moveNext()) {
            seen << view.text(QStringLiteral("cTime"));
        }
        QCOMPARE(seen, times);
    }

    void compactWritesAFullCopy() {
        {
            // The block closes the handle before the copy is made. 500 names are stored and all
            // but the first 10 deleted, so the file has space that a compact copy need not carry.
            Database db = Database::open(path_);
            for (int i = 0; i < 500; ++i) {
                addAgency(db, QStringLiteral("Agency %1").arg(i));
            }
            db.exec(QStringLiteral("DELETE FROM Agency WHERE rowid > 10"));
        }
        const QString copy = dir_.filePath(QStringLiteral("compacted.mdb"));
        QFile::remove(copy);
        compactDatabase(path_, copy);
        Database db = Database::open(copy);
        QCOMPARE(tablesOf(db), kTables);
        QCOMPARE(agencies(db).size(), 10);
        QVERIFY(QFileInfo(copy).size() <= QFileInfo(path_).size());
        // The copy exists by now, so a second run must be refused: compacting does not write over
        // a file. For the same reason a leftover is removed before the first run.
        QVERIFY_THROWS_EXCEPTION(StoreError, compactDatabase(path_, copy));
    }

    // A repair of a sound database must leave its rows alone. They are read through a new handle
    // afterwards, from the same path.
    void repairKeepsAHealthyDatabase() {
        {
            Database db = Database::open(path_);
            addAgency(db, QStringLiteral("kept"));
        }
        repairDatabase(path_);
        QCOMPARE(agencies(Database::open(path_)), QStringList{QStringLiteral("kept")});
    }

    void repairNamesTheDamage() {
        {
            // One transaction keeps 3000 inserts quick. The block then closes the only handle, at
            // which SQLite moves the log into the main file, so the bytes overwritten below are
            // the ones in use.
            Database db = Database::open(path_);
            Transaction t(db);
            for (int i = 0; i < 3000; ++i) {
                addAgency(db, QStringLiteral("An agency name long enough to fill pages %1").arg(i));
            }
            t.commit();
        }
        QFile f(path_);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Makes sure there is something to damage: the file must be larger than 65536 bytes, that
        // is more than 16 pages.
        QVERIFY(f.size() > 16 * 4096);
        // Counted from 0, so the first page hit starts at byte 8192 and loses bytes 8212 to 8411;
        // then come pages 5, 8, 11 and so on. Page 0 is spared, since it holds the file header and
        // the schema, without which nothing could be opened. Two pages in three stay whole, so
        // there are rows to rescue.
        for (qint64 page = 2; page < f.size() / 4096; page += 3) {
            f.seek(page * 4096 + 20);
            f.write(QByteArray(200, '\xA5'));
        }
        // Writes out what is still buffered and lets go of the file before the repair opens it.
        f.close();
        // The rows that can still be read are kept, and the repair says what
        // was damaged and what is lost.
        const RepairOutcome outcome = repairDatabase(path_);
        QVERIFY(outcome.changed());
        QVERIFY2(outcome.damage.join(u' ').contains(QStringLiteral("damaged")),
                 qPrintable(outcome.damage.join(u' ')));
        QVERIFY2(outcome.lost.join(u' ').contains(QStringLiteral("Agency")),
                 qPrintable(outcome.lost.join(u' ')));
        // The repair works in place: the file at the same path must now pass a full inspection,
        // even though rows were lost.
        QVERIFY(inspectDatabase(Database::open(path_)).sound());
    }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "test_store.moc"
