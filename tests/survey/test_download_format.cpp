// The sign's download text: end-mark filter, header fields, record reader.
#include "survey/download_format.h"

#include <QFile>
#include <QTest>

using namespace vimbel;

namespace {

// A header of the sign's width with the fields of a survey started on
// 06/21/03 at 14:05, posted limit 035, cut-off 040, alarm 045; no "*" in it.
QByteArray header() {
    QByteArray h(160, '.');
    // Positions count from 1 but QByteArray indexes from 0, hence the - 1: put(11, "40217") fills
    // indexes 10 to 14. Each value overwrites as many dots as it is long, so the header stays 160
    // characters wide and later fields keep their places.
    auto put = [&h](int position, const char* value) {
        h.replace(position - 1, qsizetype(qstrlen(value)), value);
    };
    put(11, "40217");
    put(30, "06");
    put(34, "21");
    put(38, "03");
    put(54, "14");
    put(58, "05");
    put(78, "035");
    put(96, "010");
    put(111, "040");
    put(128, "045");
    put(148, "003");
    return h;
}

// Header, header mark and the five characters after it, then the records.
QByteArray download(const QByteArray& records) {
    // The mark lands at index 160 and the records begin at index 166. The header mark is itself a
    // "*", like the end mark, so a complete text needs a second one behind the records.
    return header() + "*HDR01" + records;
}

// Calls next() until it yields nothing and joins the three pieces of a record with "/", so that a
// row can state it as 5/+/030. A CR or LF left in a piece shows up in the comparison.
QList<QByteArray> readAll(const QByteArray& text) {
    RecordReader reader(text);
    QList<QByteArray> out;
    while (auto r = reader.next()) {
        out << r->offset.toByteArray() + '/' + r->direction.toByteArray() + '/' +
                   r->speed.toByteArray();
    }
    return out;
}

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    // An unreadable file comes back as an empty array, so the caller has to check for that before
    // it uses the text.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class DownloadFormatTest : public QObject {
    Q_OBJECT

  private slots:
    void endMarkFilter_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray filler(300, '0');  // keeps the header mark out of the last 200
        QTest::newRow("four marks without a star near the end")
            << filler + "5,+,030,9,-,041,12,+,035,15,?,028,\r\n"
            << true << filler + "5,*,030,9,*,041,12,*,035,15,*,028,\r\n";
        // With a star near the end two directions are marked instead of four. They are the two
        // nearest the end, at 12 and 15, while those at 5 and 9 stay.
        QTest::newRow("two more marks after a star near the end")
            << filler + "5,+,030,9,-,041,*12,+,035,15,?,028," << true
            << filler + "5,+,030,9,-,041,*12,*,035,15,*,028,";
        // Five directions stand here, and the - after 5 is the final character. It stays, and the
        // four before it are marked.
        QTest::newRow("the last character is never examined")
            << filler + "1,+,2,-,3,?,4,+,5,-" << true << filler + "1,*,2,*,3,*,4,*,5,-";
        // The 199 zeros and "4,+," make 203 characters, which puts the first three directions out
        // of reach. A single mark is enough for success here, unlike in the short text of the next
        // row.
        QTest::newRow("marks only within 200 characters of the end")
            << filler + "1,+,2,-,3,?," + QByteArray(199, '0') + "4,+," << true
            << filler + "1,+,2,-,3,?," + QByteArray(199, '0') + "4,*,";
        // Fewer than four directions in a text this short is a failure, and the text must then
        // come back unchanged, without marks on the two that were found.
        QTest::newRow("short text with too few directions fails")
            << QByteArray("1,+,030,2,-,041,3,0,0,") << false
            << QByteArray("1,+,030,2,-,041,3,0,0,");
        // Four of the five directions are taken from the end, at 5, 4, 3 and 2, so the one at 1
        // keeps its +.
        QTest::newRow("short text stops once four are found")
            << QByteArray("1,+,2,+,3,+,4,?,5,-,6,") << true << QByteArray("1,+,2,*,3,*,4,*,5,*,6,");
        QTest::newRow("empty text fails") << QByteArray() << false << QByteArray();
    }
    void endMarkFilter() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, expected);
        // The qualifier is needed: inside this class the plain name means the test slot, which
        // takes no argument. The filter edits the text in place, so the same variable is compared
        // afterwards.
        QCOMPARE(vimbel::endMarkFilter(text), ok);
        QCOMPARE(text, expected);
    }

    void headerFieldsByPosition() {
        const SignHeader h = readSignHeader(download("5,+,030,"));
        QCOMPARE(h.locationCode, QStringLiteral("40217"));
        QCOMPARE(h.startDate(), QStringLiteral("06/21/2003"));
        QCOMPARE(h.startTime(), QStringLiteral("14:05"));
        QCOMPARE(h.batchDate(), QStringLiteral("062103"));
        QCOMPARE(batchNumber(h.batchDate(), QStringLiteral("A")), QStringLiteral("062103-A"));
        QCOMPARE(h.postedSpeed, QStringLiteral("035"));
        QCOMPARE(h.cutoff, QStringLiteral("040"));
        QCOMPARE(h.alarm, QStringLiteral("045"));
        QCOMPARE(kMinimumRadarSet, QStringLiteral("5"));
        QCOMPARE(kMaximumRadarSet, QStringLiteral("200"));
    }

    void headerOfAShortTextGivesWhatIsThere() {
        // Posted speed fills positions 78 to 80. Cutting after 79 leaves "03" of "035", and the
        // cut-off at 111 is gone altogether. An empty text still gives the colon between an empty
        // hour and an empty minute.
        const SignHeader h = readSignHeader(header().left(79));
        QCOMPARE(h.postedSpeed, QStringLiteral("03"));
        QCOMPARE(h.cutoff, QString());
        QCOMPARE(readSignHeader(QByteArray()).startTime(), QStringLiteral(":"));
    }

    void recordReader_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("records");

        // Counted back from the end mark, the plus signs are those of 300, 260 and 130. The third
        // one ends the records, so 130 is the last kept and the 200 after it is dropped too.
        QTest::newRow("records up to the third + before the end mark")
            << download("5,+,030,65,-,041,130,+,035,200,?,028,260,+,033,300,+,040,*")
            << QList<QByteArray>{"5/+/030", "65/-/041", "130/+/035"};
        // The third + from the end belongs to record 2, and the five characters after it are
        // ",022,". The comma among them is what completes the speed.
        QTest::newRow("five characters kept after the last + whatever follows")
            << download("1,+,011,2,+,022,3,+,033,4,+,044,*9,9")
            << QList<QByteArray>{"1/+/011", "2/+/022"};
        // The five characters are counted without the pairs: after the + of record 7 they are
        // ",012,", though a CR LF lies between the 0 and the 1.
        QTest::newRow("CR LF pairs removed, also inside a record")
            << download("\r\n5,+,03\r\n0,6,-,041,7,+,0\r\n12,8,+,013,9,+,014,*")
            << QList<QByteArray>{"5/+/030", "6/-/041", "7/+/012"};
        QTest::newRow("a lone CR or LF stays, CR CR LF keeps its first CR")
            << download("5,+,0\r\r\n30,6,-,04\n1,7\r,+,012,8,+,013,9,+,014,*")
            << QList<QByteArray>{"5/+/0\r30", "6/-/04\n1", "7\r/+/012"};
        QTest::newRow("an empty piece leaves its field for the next piece")
            << download(",5,,+,030,6,-,,041,7,+,012,8,+,9,+,*")
            << QList<QByteArray>{"5/+/030", "6/-/041", "7/+/012"};
        // Pairs are taken out in a single pass. Removing the inner pair brings the outer CR and LF
        // together, and that new pair stays in the speed.
        QTest::newRow("CR CR LF LF leaves a CR LF of its own")
            << download("5,+,0\r\r\n\n30,6,-,041,7,+,012,8,+,013,9,+,014,*")
            << QList<QByteArray>{"5/+/0\r\n30", "6/-/041", "7/+/012"};
        // Here the five characters are ",0123", with no comma to close the speed. Record 7
        // therefore stays incomplete and is not returned.
        QTest::newRow("text after the last comma is ignored")
            << download("5,+,030,7,+,0123,8,+,013,9,+,014,*") << QList<QByteArray>{"5/+/030"};
    }
    void recordReader() {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, records);
        QCOMPARE(readAll(text), records);
    }

    // The reader reads the download where it lies, as if its CR LF pairs
    // were gone: the same records as from a copy without them.
    void readsAcrossLineBreaksAsWithoutThem_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("records");

        QByteArray brokenHeader = header();
        brokenHeader.insert(20, "\r\n").insert(60, "\r\n");
        QTest::newRow("pairs in the header and the five after its mark")
            << brokenHeader + "*H\r\nD\r\nR01\r\n5,+,030,6,-,041,7,+,012,8,+,013,9,+,014,*" << 3;
        QTest::newRow("pairs inside every piece")
            << download("5\r\n5,\r\n+\r\n,0\r\n3\r\n0\r\n,6,-,04\r\n1,7,+,012,8,+,013,9,+,014,*")
            << 3;
        QTest::newRow("a piece of nothing but a pair is empty")
            << download("5,\r\n,+,030,\r\n\r\n,6,-,041,7,+,012,8,+,013,9,+,014,*") << 3;
        QTest::newRow("pairs in the five characters kept after the last +")
            << download("1,+,011,2,+\r\n,0\r\n2\r\n2,\r\n3,+,033,4,+,044,*") << 2;
        QTest::newRow("pairs before the end mark and the plus signs")
            << download("1,+,011,2,+,022,3,\r\n+\r\n,033,4,+\r\n,044\r\n,\r\n*") << 2;
        QTest::newRow("a lone CR at the end of a piece stays")
            << download("5\r,+\r\n\r,030,6,-,041,7,+,012,8,+,013,9,+,014,*") << 3;
    }
    void readsAcrossLineBreaksAsWithoutThem() {
        QFETCH(QByteArray, text);
        QFETCH(int, records);
        QByteArray withoutPairs = text;
        withoutPairs.replace("\r\n", "");
        const QList<QByteArray> read = readAll(text);
        QCOMPARE(read, readAll(withoutPairs));
        // The count guards against both readings being equal but wrong, for example both empty.
        QCOMPARE(read.size(), records);
    }

    void readerOfAViewLeavesTheTextAsItWas() {
        const QByteArray text = download("5,+,0\r\n30,6,-,041,7,+,012,8,+,013,9,+,014,*");
        const QByteArray before = text;
        // The braces matter: with round brackets this line would declare a function named reader
        // instead of creating an object.
        RecordReader reader{QByteArrayView(text)};
        QCOMPARE(reader.unread(), reader.recordsLength());
        QList<QByteArray> speeds;
        while (auto r = reader.next()) {
            speeds << r->speed.toByteArray();
        }
        QCOMPARE(speeds, (QList<QByteArray>{"030", "041", "012"}));
        QCOMPARE(reader.unread(), qsizetype(0));
        QCOMPARE(text, before);
    }

    void recordReaderFails_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("fewer than three + before the end mark")
            << download("5,+,030,65,-,041,130,+,035,200,?,028,*");
        QTest::newRow("no end mark after the header mark")
            << download("5,+,030,65,+,041,130,+,035,200,+,028,");
        QTest::newRow("shorter than the header mark and five") << QByteArray("abc*12");
        QTest::newRow("empty download") << QByteArray();
    }
    void recordReaderFails() {
        QFETCH(QByteArray, text);
        // The error has to come from the constructor, before any next(). Braces again, since
        // RecordReader(text) as a statement would declare a new variable called text.
        QVERIFY_THROWS_EXCEPTION(DownloadFormatError, RecordReader{text});
    }

    void offsetRuleDecidesAsEachOffsetIsTaken() {
        RecordReader reader(download("100,+,030,,+,031,x,-,032,250000,+,033,7,+,044,8,+,9,+,*"));
        QList<QByteArray> seen;
        // Without a rule an empty piece is skipped and the next one becomes the offset. With a
        // rule the empty piece is handed over as well, and answering true makes it the offset of
        // its record, flagged as replaced.
        const auto rule = [&seen](QByteArrayView piece) {
            seen << piece.toByteArray();
            return piece.isEmpty() || piece == "x";  // only these are replaced
        };
        QList<bool> replaced;
        QList<QByteArray> speeds;
        while (auto r = reader.next(rule)) {
            replaced << r->offsetReplaced;
            speeds << r->speed.toByteArray();
        }
        QCOMPARE(seen, (QList<QByteArray>{"100", "", "x", "250000", "7"}));
        QCOMPARE(replaced, (QList<bool>{false, true, true, false, false}));
        QCOMPARE(speeds, (QList<QByteArray>{"030", "031", "032", "033", "044"}));
    }

    void savedDownloadThroughFilterAndReader() {
        QByteArray text = fixture("survey_small.svy");
        QVERIFY(!text.isEmpty());
        const qsizetype length = text.size();
        // The header mark lies within the last 200 characters, so two
        // directions are marked: those of the last two records.
        QVERIFY(vimbel::endMarkFilter(text));
        // The filter swaps one character for another, so the length cannot change and the header
        // fields keep their positions for readSignHeader().
        QCOMPARE(text.size(), length);
        QVERIFY(text.contains("1250,*,045,1300,*,033,"));
        const SignHeader h = readSignHeader(text);
        QCOMPARE(h.startDate(), QStringLiteral("06/21/2003"));
        QCOMPARE(h.startTime(), QStringLiteral("14:05"));
        QCOMPARE(h.locationCode, QStringLiteral("40217"));
        const QList<QByteArray> records = readAll(text);
        QCOMPARE(records.size(), 11);
        QCOMPARE(records.first(), QByteArray("5/+/030"));
        QCOMPARE(records.last(), QByteArray("845/+/044"));
    }
};

QTEST_GUILESS_MAIN(DownloadFormatTest)
#include "test_download_format.moc"
