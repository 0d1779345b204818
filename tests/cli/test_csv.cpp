// The CSV writer: which fields are quoted, how quotes are doubled, the CR LF
// after every row, and a file that cannot be written.
#include "stats/csv.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

class CsvTest : public QObject {
    Q_OBJECT

  private slots:
    void quotesOnlyWhereNeeded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "10:15 PM"
                               << "10:15 PM";
        QTest::newRow("empty") << ""
                               << "";
        // Blanks at either end neither call for quotes nor get trimmed.
        QTest::newRow("blanks kept bare") << "  35 "
                                          << "  35 ";
        QTest::newRow("comma") << "Main St, north"
                               << "\"Main St, north\"";
        QTest::newRow("quote doubled") << "the \"old\" road"
                                       << "\"the \"\"old\"\" road\"";
        // One quote becomes four: the opening one, the quote doubled, and the closing one.
        QTest::newRow("only a quote") << "\""
                                      << "\"\"\"\"";
        // A line feed or a carriage return alone is enough for quoting, though a row ends in both;
        // a reader may take either for the end of the row.
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
        QTest::newRow("direction marks") << "+"
                                         << "+";
    }
    void quotesOnlyWhereNeeded() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(csvField(text), field);
    }

    void everyRowEndsInCrLf() {
        CsvTable table;
        table.header = {"Date", "Time Span"};
        // The second row starts with an empty field and the third has nothing else. The comma
        // stays in both, so the third is written as a lone comma and its CR LF, and every row
        // keeps two fields.
        table.rows = {{"03/14/03", "22:00 - 23:00"}, {"", "a,b"}, {"", ""}};
        QCOMPARE(toCsv(table),
                 QByteArray("Date,Time Span\r\n03/14/03,22:00 - 23:00\r\n,\"a,b\"\r\n,\r\n"));
    }

    void writesTheFileOrSaysWhyNot() {
        QTemporaryDir dir;
        CsvTable table;
        table.header = {"Offset"};
        table.rows = {{"5"}};
        const QString path = dir.filePath("vehicles.csv");
        // An empty string means the file was written; anything else is the reason it was not.
        QCOMPARE(writeCsvFile(path, table), QString());
        QFile written(path);
        // Opened without the Text flag, so the CR LF pairs arrive as they stand in the file.
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("Offset\r\n5\r\n"));
        // The missing folder is not made on the way; the write fails and the reason comes back.
        QVERIFY(!writeCsvFile(dir.filePath("no such folder/vehicles.csv"), table).isEmpty());
    }
};

QTEST_APPLESS_MAIN(CsvTest)
#include "test_csv.moc"
