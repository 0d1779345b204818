// The serial download: a real port opened on one end of a pseudo-terminal
// pair that the test feeds from the other end, and the receive counting and
// processing on a line the test controls exactly.
#include "download_receiver.h"
#include "pty_pair.h"
#include "serial_link.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;
using vimbel::testing::PtyPair;

namespace {

// A line whose waiting characters the test sets; each entry of waiting is
// what one read takes.
class ScriptedLink : public SerialLink {
  public:
    PortOpen open(int portNumber) override {
        number_ = portNumber;
        open_ = true;
        return {true, {}};
    }
    PortOpen openDevice(const QString&) override { return open(0); }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int portNumber() const override { return number_; }
    QString device() const override { return {}; }
    qint64 bytesWaiting() const override { return waiting.isEmpty() ? 0 : waiting.first().size(); }
    QByteArray readAll() override { return waiting.isEmpty() ? QByteArray() : waiting.takeFirst(); }

    void arrive(const QList<QByteArray>& reads) {
        waiting = reads;
        emit dataArrived();
    }
    QList<QByteArray> waiting;

  private:
    bool open_ = false;
    int number_ = 1;
};

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class SerialDownloadTest : public QObject {
    Q_OBJECT

  private slots:
    void burstsFromTheSignArrive() {
        PtyPair pty;
        QVERIFY(pty.ready());
        PortMap ports;
        ports.setDevice(1, pty.portEnd());
        SerialPortLink link(ports);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);

        const PortOpen opened = link.open(1);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(link.isOpen());
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        const QList<QByteArray> bursts = {"LOC CODE: 40217\r\n", "5,+,030,65,-,041,",
                                          "130,+,035,\r\n"};
        QByteArray expected;
        for (const QByteArray& burst : bursts) {
            const int before = receiver.blockCount();
            QCOMPARE(sign.write(burst), burst.size());
            expected += burst;
            QTRY_COMPARE(shared.downloadText, expected);
            QVERIFY(receiver.blockCount() > before);
        }
        link.close();
        QVERIFY(!link.isOpen());
    }

    // The sign's end closing leaves reads that return nothing: the port is
    // closed at once, the loss reported once, and what came in is kept.
    void signEndClosingClosesTheLink() {
        PtyPair pty;
        QVERIFY(pty.ready());
        PortMap ports;
        ports.setDevice(1, pty.portEnd());
        SerialPortLink link(ports);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);
        QSignalSpy lost(&receiver, &DownloadReceiver::linkLost);
        QVERIFY(link.open(1).ok);
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        sign.write("LOC CODE: 40217\r\n5,+,030,");
        QTRY_COMPARE(shared.downloadText, QByteArray("LOC CODE: 40217\r\n5,+,030,"));

        sign.close();
        QVERIFY(pty.hangUp());
        QTRY_VERIFY(!link.isOpen());
        const double share = vimbel::testing::processorShareWhileWaiting(3000);
        QVERIFY2(share < 0.25, qPrintable(QString::number(share)));
        QCOMPARE(lost.size(), 1);
        QCOMPARE(shared.downloadText, QByteArray("LOC CODE: 40217\r\n5,+,030,"));
    }

    void charactersWaitingBeforeOpeningAreDropped() {
        PtyPair pty;
        QVERIFY(pty.ready());
        PortMap ports;
        ports.setDevice(2, pty.portEnd());
        SerialPortLink link(ports);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        sign.write("noise from before the download");
        QTest::qWait(300);  // let the pair carry it across
        QVERIFY(link.open(2).ok);
        QCOMPARE(link.portNumber(), 2);
        sign.write("7");
        QTRY_COMPARE(shared.downloadText, QByteArray("7"));
    }

    void portThatCannotOpenReportsFailure_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("portNumber");
        QTest::newRow("no such device") << QStringLiteral("/dev/no-such-serial-port") << 1;
        QTest::newRow("port without a device") << QStringLiteral("/dev/null") << 3;
    }
    void portThatCannotOpenReportsFailure() {
        QFETCH(QString, device);
        QFETCH(int, portNumber);
        PortMap ports;
        ports.setDevice(1, device);
        SerialPortLink link(ports);
        const PortOpen opened = link.open(portNumber);
        QVERIFY(!opened.ok);
        QVERIFY(!opened.error.isEmpty());
        QVERIFY(!link.isOpen());
    }

    void defaultPortsAreTheFirstTwoSerialDevices() {
        const PortMap ports = PortMap::platformDefault();
#ifdef Q_OS_WIN
        QCOMPARE(ports.device(1), QStringLiteral("COM1"));
        QCOMPARE(ports.device(2), QStringLiteral("COM2"));
#else
        QCOMPARE(ports.device(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(ports.device(2), QStringLiteral("/dev/ttyS1"));
#endif
        QVERIFY(ports.device(3).isEmpty());
    }

    // The counter goes on from what it shows and counts reads, not records.
    void blockCounterCountsReads_data() {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("first event after start")
            << 1 << QList<QByteArray>{"5,+,030,"} << QStringLiteral("2") << QByteArray("5,+,030,");
        QTest::newRow("first event after reset")
            << 0 << QList<QByteArray>{"5,+,030,"} << QStringLiteral("1") << QByteArray("5,+,030,");
        QTest::newRow("more came in while reading")
            << 1 << QList<QByteArray>{"5,+,", "030,"} << QStringLiteral("3")
            << QByteArray("5,+,030,");
    }
    void blockCounterCountsReads() {
        QFETCH(int, shown);
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QString, counter);
        QFETCH(QByteArray, text);
        ScriptedLink link;
        SharedValues shared;
        shared.downloadText = "";
        DownloadReceiver receiver(link, shared);
        receiver.setBlockCount(shown);
        QSignalSpy received(&receiver, &DownloadReceiver::received);
        link.arrive(reads);
        QCOMPARE(receiver.blockText(), counter);
        QCOMPARE(shared.downloadText, text);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toString(), counter);
    }

    void processingReadsTheHeaderOfAGoodDownload() {
        ScriptedLink link;
        link.open(1);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);
        link.arrive({fixture("survey_small.svy")});
        const std::optional<SignHeader> header = receiver.process();
        QVERIFY(header);
        QCOMPARE(header->batchDate(), QStringLiteral("062103"));
        QCOMPARE(header->postedSpeed, QStringLiteral("035"));
        QVERIFY(!link.isOpen());
        QCOMPARE(receiver.blockText(), QStringLiteral("0"));
        QVERIFY(shared.downloadText.contains('*'));
    }

    void processingWhatCannotBeUsedFails_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("nothing received") << QByteArray();
        QTest::newRow("short and without directions") << QByteArray(150, 'x');
    }
    void processingWhatCannotBeUsedFails() {
        QFETCH(QByteArray, received);
        ScriptedLink link;
        link.open(1);
        SharedValues shared;
        shared.downloadText = received;
        DownloadReceiver receiver(link, shared);
        QVERIFY(!receiver.process());
        QVERIFY(!link.isOpen());
        QCOMPARE(receiver.blockText(), QStringLiteral("0"));
        QCOMPARE(shared.downloadText, received);
    }

    void portLineNamesThePort() {
        QCOMPARE(portOpenLine(1), QStringLiteral("Communication Port #1 Open For Download"));
    }
};

QTEST_MAIN(SerialDownloadTest)
#include "test_serial_download.moc"
