// The store's SQL as the agency's server reads it: each row is a statement
// as the store writes it for the file and the text the server is sent, and
// the highest placeholder number the server is told to expect.
#include "server/server_sql.h"

#include <QTest>

using namespace vimbel;

class ServerSqlTest : public QObject {
    Q_OBJECT

  private slots:
    void translation_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("parameters");

        // Placeholders: ?N keeps its number; a bare ? takes the one after the
        // highest so far, as the file numbers it.
        QTest::newRow("?N") << "SELECT 1 WHERE ?1 = ?2"
                            << "SELECT 1 WHERE $1 = $2" << 2;
        QTest::newRow("?N out of order, used twice") << "SELECT ?3, ?1, ?3"
                                                     << "SELECT $3, $1, $3" << 3;
        QTest::newRow("?N of two digits") << "SELECT ?12"
                                          << "SELECT $12" << 12;
        QTest::newRow("bare ?") << "SELECT ?, ?"
                                << "SELECT $1, $2" << 2;
        QTest::newRow("bare ? after ?N") << "SELECT ?5, ?"
                                         << "SELECT $5, $6" << 6;
        QTest::newRow("no placeholder") << "SELECT 1"
                                        << "SELECT 1" << 0;

        // Names of the schema's tables and fields reach the server quoted, in
        // the schema's spelling, whatever letter case they were written in.
        QTest::newRow("mixed-case names")
            << "SELECT Batch_Number, Speed FROM Veh_Data WHERE Batch_Number = ?1"
            << "SELECT \"Batch_Number\", \"Speed\" FROM \"Veh_Data\" WHERE \"Batch_Number\" = $1"
            << 1;
        QTest::newRow("small letters") << "select location from header"
                                       << "select \"Location\" from \"Header\"" << 0;
        QTest::newRow("odd letter case") << "SELECT bAtCh_NuMbEr FROM hEaDeR"
                                         << "SELECT \"Batch_Number\" FROM \"Header\"" << 0;
        QTest::newRow("table before its field list")
            << "INSERT INTO Header(Batch_Number, Zone) VALUES (?1, ?2)"
            << "INSERT INTO \"Header\"(\"Batch_Number\", \"Zone\") VALUES ($1, $2)" << 2;
        QTest::newRow("table, a space, its field list")
            << "INSERT INTO Agency (Admin_Agency) VALUES (?1)"
            << "INSERT INTO \"Agency\" (\"Admin_Agency\") VALUES ($1)" << 1;
        QTest::newRow("table.field")
            << "SELECT h.Zone, Header.Location FROM Header h"
            << "SELECT h.\"Zone\", \"Header\".\"Location\" FROM \"Header\" h" << 0;
        QTest::newRow("index name") << "DROP INDEX Header_Batch"
                                    << "DROP INDEX \"Header_Batch\"" << 0;
        QTest::newRow("names of the traffic-flow table")
            << "SELECT cdate, cTime, CCount, cHourTotal FROM Breakdown ORDER BY id"
            << "SELECT \"cDate\", \"cTime\", \"cCount\", \"cHourTotal\" FROM \"Breakdown\" "
               "ORDER BY \"ID\""
            << 0;
        QTest::newRow("a word that is no name")
            << "SELECT Speed AS fastest FROM Veh_Data v"
            << "SELECT \"Speed\" AS fastest FROM \"Veh_Data\" v" << 0;
        QTest::newRow("a name inside a longer word") << "SELECT Speeds, xDate, Date2 FROM t"
                                                     << "SELECT Speeds, xDate, Date2 FROM t" << 0;

        // A word all in capitals is a keyword, even where a field shares its
        // name (OFFSET, DATE, TIME, ZONE); the schema's own capitals (ID)
        // stay a name.
        QTest::newRow("keywords in capitals")
            << "SELECT Offset FROM Veh_Data LIMIT 1 OFFSET 2"
            << "SELECT \"Offset\" FROM \"Veh_Data\" LIMIT 1 OFFSET 2" << 0;
        QTest::newRow("keywords sharing a field's name")
            << "SELECT CURRENT_DATE, DATE '2003-03-14', TIME '22:20' AT TIME ZONE 'UTC'"
            << "SELECT CURRENT_DATE, DATE '2003-03-14', TIME '22:20' AT TIME ZONE 'UTC'" << 0;
        QTest::newRow("the schema's own capitals") << "SELECT ID FROM Breakdown"
                                                   << "SELECT \"ID\" FROM \"Breakdown\"" << 0;

        // Functions keep the name they were called by; the names in their
        // arguments are quoted as anywhere else.
        QTest::newRow("date(Date)") << "SELECT date(Date) FROM Veh_Data"
                                    << "SELECT date(\"Date\") FROM \"Veh_Data\"" << 0;
        QTest::newRow("time(Time), a space before (")
            << "SELECT time (Time) FROM Veh_Data"
            << "SELECT time (\"Time\") FROM \"Veh_Data\"" << 0;
        QTest::newRow("DATE(Date)") << "SELECT DATE(Date) FROM Veh_Data"
                                    << "SELECT DATE(\"Date\") FROM \"Veh_Data\"" << 0;
        QTest::newRow("Date(Date)") << "SELECT Date(Date) FROM Veh_Data"
                                    << "SELECT Date(\"Date\") FROM \"Veh_Data\"" << 0;
        QTest::newRow("functions over fields")
            << "SELECT count(*), max(Speed), ifnull(Zone, ''), strftime('%H', Time), "
               "coalesce(?1, Offset) FROM Veh_Data, Header"
            << "SELECT count(*), max(\"Speed\"), ifnull(\"Zone\", ''), strftime('%H', \"Time\"), "
               "coalesce($1, \"Offset\") FROM \"Veh_Data\", \"Header\""
            << 1;
        QTest::newRow("a field before IN (")
            << "SELECT 1 FROM Veh_Data WHERE Time IN (?1, ?2)"
            << "SELECT 1 FROM \"Veh_Data\" WHERE \"Time\" IN ($1, $2)" << 2;

        // Strings, quoted names and comments pass as written: a name or a ?
        // inside them is left alone.
        QTest::newRow("names and ? in a string")
            << "SELECT 'Batch_Number ?1 date(Date)' FROM Header"
            << "SELECT 'Batch_Number ?1 date(Date)' FROM \"Header\"" << 0;
        QTest::newRow("doubled quote in a string")
            << "SELECT 'it''s Zone ?' , Zone FROM Header"
            << "SELECT 'it''s Zone ?' , \"Zone\" FROM \"Header\"" << 0;
        QTest::newRow("string left open") << "SELECT 'Zone ?1"
                                          << "SELECT 'Zone ?1" << 0;
        QTest::newRow("quoted names")
            << "SELECT \"85th_Percentile\", \"zone\" FROM \"Summary\""
            << "SELECT \"85th_Percentile\", \"zone\" FROM \"Summary\"" << 0;
        QTest::newRow("doubled quote in a quoted name")
            << "SELECT \"a\"\"Zone\", Zone FROM t"
            << "SELECT \"a\"\"Zone\", \"Zone\" FROM t" << 0;
        QTest::newRow("line comment") << "SELECT Zone -- Zone ?1 'open\nFROM Header"
                                      << "SELECT \"Zone\" -- Zone ?1 'open\nFROM \"Header\"" << 0;
        QTest::newRow("block comment") << "SELECT /* Zone ?1 */ Zone FROM Header"
                                       << "SELECT /* Zone ?1 */ \"Zone\" FROM \"Header\"" << 0;
        QTest::newRow("block comment left open") << "SELECT Zone /* Zone"
                                                 << "SELECT \"Zone\" /* Zone" << 0;

        // Numbers are never names.
        QTest::newRow("numbers") << "SELECT 85, 1.5, 1e5, 0x1F FROM Summary LIMIT 2"
                                 << "SELECT 85, 1.5, 1e5, 0x1F FROM \"Summary\" LIMIT 2" << 0;

        // Outside input only ever arrives bound: non-ASCII text in a string
        // stays byte for byte.
        QTest::newRow("non-ASCII string") << "SELECT 'Straße Zone' FROM Header"
                                          << "SELECT 'Straße Zone' FROM \"Header\"" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
    }
    void translation() {
        QFETCH(QString, sql);
        QFETCH(QString, server);
        QFETCH(int, parameters);
        const ServerSql translated = serverSql(sql);
        QCOMPARE(QString::fromUtf8(translated.text), server);
        QCOMPARE(translated.parameters, parameters);
    }
};

QTEST_GUILESS_MAIN(ServerSqlTest)
#include "test_server_sql.moc"
