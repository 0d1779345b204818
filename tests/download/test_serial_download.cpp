// The serial download: a real port opened on one end of a pseudo-terminal
// pair that the test feeds from the other end, and the receive counting and
// processing on a line the test controls exactly.
#include "file_bytes.h"
#include "line_noise.h"
#include "pty_pair.h"
#include "serial/download_receiver.h"
#include "serial/download_recording.h"
#include "serial/download_verdict.h"
#include "serial/serial_link.h"
#include "store/schema.h"
#include "survey/import.h"

#include <QDeadlineTimer>
#include <QDir>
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
    // Opening cannot fail here, and it leaves the waiting reads alone, so a test may set them
    // before or after.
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
    // Reports the first entry alone. Once that has been read, the next entry shows up as
    // characters that came in during the read. An empty entry would look the same as nothing
    // waiting.
    qint64 bytesWaiting() const override { return waiting.isEmpty() ? 0 : waiting.first().size(); }
    // Removes what it returns, so a receiver that reads until nothing waits comes to an end. It
    // does not look at open_, which lets blockCounterCountsReads feed a link that was never
    // opened.
    QByteArray readAll() override { return waiting.isEmpty() ? QByteArray() : waiting.takeFirst(); }

    // The list has to be in place before the signal goes out, because the receiver reads from
    // inside the emit.
    void arrive(const QList<QByteArray>& reads) {
        waiting = reads;
        emit dataArrived();
    }
    QList<QByteArray> waiting;

  private:
    bool open_ = false;
    int number_ = 1;
};

// VIMBEL_FIXTURES must be a string literal set by the build, as it is joined to the slash at
// compile time. A fixture that cannot be opened gives empty bytes, so the failure shows up in the
// test that uses it.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Three kinds of test share this class. Those with a PtyPair run the real link over a device pair
// and have to wait for bytes to cross, hence the QTRY checks. Those with a ScriptedLink finish
// within the call, so they check at once. The rest feed DownloadProgress and the verdict directly,
// with times they choose themselves.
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
        // The receiver is attached to the link before the port opens, so no early bytes can be
        // missed.
        DownloadReceiver receiver(link, shared);

        const PortOpen opened = link.open(1);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(link.isOpen());
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        // The second burst stops in the middle of a record and the third finishes it: the text
        // must be joined exactly as sent, without regard to where bursts end.
        const QList<QByteArray> bursts = {"LOC CODE: 40217\r\n", "5,+,030,65,-,041,",
                                          "130,+,035,\r\n"};
        QByteArray expected;
        for (const QByteArray& burst : bursts) {
            const int before = receiver.blockCount();
            QCOMPARE(sign.write(burst), burst.size());
            expected += burst;
            // Waiting for each burst before sending the next keeps them from merging into one
            // read.
            QTRY_COMPARE(shared.downloadText, expected);
            // The count must grow but by no fixed amount, since the system may deliver one burst
            // in several reads.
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
        // After a hang-up a device can stay readable while giving nothing, which would wake the
        // program without end. Less than a quarter of a processor over three seconds shows that
        // the closed link has stopped listening.
        const double share = vimbel::testing::processorShareWhileWaiting(3000);
        QVERIFY2(share < 0.25, qPrintable(QString::number(share)));
        // Checked after the three seconds, so a loss reported again later would be counted too.
        QCOMPARE(lost.size(), 1);
        QCOMPARE(shared.downloadText, QByteArray("LOC CODE: 40217\r\n5,+,030,"));
    }

    void charactersWaitingBeforeOpeningAreDropped() {
        PtyPair pty;
        QVERIFY(pty.ready());
        PortMap ports;
        // Uses port 2, so the test also shows that the number given to open() picks the device and
        // is what portNumber() then reports.
        ports.setDevice(2, pty.portEnd());
        SerialPortLink link(ports);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        sign.write("noise from before the download");
        // Without the pause the noise could cross after the port is open, and would then rightly
        // count as part of the download.
        QTest::qWait(300);  // let the pair carry it across
        QVERIFY(link.open(2).ok);
        QCOMPARE(link.portNumber(), 2);
        sign.write("7");
        // The text must be the single character sent after opening; noise kept from before would
        // stand in front of it.
        QTRY_COMPARE(shared.downloadText, QByteArray("7"));
    }

    void portThatCannotOpenReportsFailure_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("portNumber");
        QTest::newRow("no such device") << QStringLiteral("/dev/no-such-serial-port-link") << 1;
        // The test gives a device to port 1 and no other, so port 3 fails for lack of a mapping,
        // whatever the device named in this row.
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
        // A failed open must carry a reason as well, as that is what the user can be shown.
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
        // A port beyond the two defaults gives an empty device name, the case that open() has to
        // turn into a failure.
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
        // One arrival signal, two reads: the second piece is already waiting when the first has
        // been taken. The counter goes from 1 to 3, although together the pieces make up a single
        // record.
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
        // Sets the starting figure that the row calls shown; each read then adds one to it.
        receiver.setBlockCount(shown);
        QSignalSpy received(&receiver, &DownloadReceiver::received);
        link.arrive(reads);
        QCOMPARE(receiver.blockText(), counter);
        QCOMPARE(shared.downloadText, text);
        // The signal goes out once per arrival, after all waiting reads are taken, and carries the
        // final counter text. With two reads there is still one signal, holding "3".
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
        // The batch date is the survey date as six digits, month, day and year: 062103 stands for
        // 06/21/2003.
        QCOMPARE(header->batchDate(), QStringLiteral("062103"));
        QCOMPARE(header->postedSpeed, QStringLiteral("035"));
        // Processing ends the download: it closes the port and puts the counter back to 0, while
        // the text stays in the shared values for the steps that follow.
        QVERIFY(!link.isOpen());
        QCOMPARE(receiver.blockText(), QStringLiteral("0"));
        QVERIFY(shared.downloadText.contains('*'));
    }

    void processingWhatCannotBeUsedFails_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("nothing received") << QByteArray();
        QTest::newRow("short and without directions") << QByteArray(150, 'x');
    }
    // Failure gives no header, yet it closes the port and resets the counter just as success does.
    // The received text must stay as it was, so that nothing is lost by trying.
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

    // A numbered port is written with a # sign, a device given by name without it.
    void portLineNamesThePort() {
        QCOMPARE(portOpenLine(1), QStringLiteral("Communication Port #1 Open For Download"));
        QCOMPARE(portOpenLine(QStringLiteral("/dev/ttyUSB0")),
                 QStringLiteral("Communication Port /dev/ttyUSB0 Open For Download"));
    }

    // A device named directly that is not there: the device and the
    // system's reason, and reopening tries the same device again.
    void namedDeviceThatIsNotThereSaysWhy() {
        // No port map is needed when the device is named directly.
        SerialPortLink link;
        const PortOpen opened = link.openDevice(QStringLiteral("/dev/no-such-serial-port-link"));
        QVERIFY(!opened.ok);
        QCOMPARE(opened.error,
                 QStringLiteral("/dev/no-such-serial-port-link: No such file or directory"));
        QCOMPARE(link.portName(), QStringLiteral("/dev/no-such-serial-port-link"));
        // Reopening gives the same error text, device included, which shows that the link
        // remembers the device even though it never opened.
        QCOMPARE(link.reopen().error, opened.error);
        // The message keeps its fixed opening and puts the detail at the end, so both the general
        // text and the system's reason reach the user.
        QVERIFY(portLockedMessage(opened).startsWith(kPortLockedMessage));
        QVERIFY(portLockedMessage(opened).endsWith(opened.error));
    }

    // What the running count makes of a download as it stands when the line
    // falls quiet.
    void progressCountsRecordsAndNamesWhatIsMissing_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<qint64>("records");
        QTest::addColumn<bool>("endSeen");
        QTest::addColumn<QStringList>("missing");  // the start of each item
        const QByteArray small = fixture("survey_small.svy");
        // Cuts the fixture just after its header: six characters for the mark itself and the two
        // that follow it. The rows below add their own records to this.
        const QByteArray header = small.first(small.indexOf("*RECS:") + 8);
        // The fixture counts 16 records; pacedDownloadBecomesCompleteAfterTheQuiet expects the
        // same number over a real link.
        QTest::newRow("whole download") << small << qint64(16) << true << QStringList{};
        // A lone * after the records ends the survey, just as the closing text does.
        QTest::newRow("end mark of the sign")
            << header + "5,+,030,65,-,041,*" << qint64(2) << true << QStringList{};
        QTest::newRow("header only")
            << header << qint64(0) << false << QStringList{"the end of the survey data"};
        QTest::newRow("stops after a whole record")
            << header + "5,+,030,65,-,041,\r\n"
            << qint64(2) << false << QStringList{"the end of the survey data"};
        // A record has three fields: number, direction and speed. The second one here lacks its
        // speed, yet it is counted, so the count is 2 and the cut is reported under what is
        // missing.
        QTest::newRow("stops inside a record")
            << header + "5,+,030,65,-," << qint64(2) << false
            << QStringList{"the end of the survey data", "the rest of the last vehicle record"};
        // The end has been seen, but it does not hide the cut: the closing text must not be taken
        // for the missing speed.
        QTest::newRow("closing text straight after a cut record")
            << header + "5,+,030,65,-\r\nEND OF SURVEY DATA\r\n"
            << qint64(2) << true << QStringList{"the rest of the last vehicle record"};
        QTest::newRow("line noise between records is not the end")
            << fixture("survey_no_approach.svy").replace("END OF SURVEY DATA", "") << qint64(6)
            << false << QStringList{"the end of the survey data"};
        // Without the header mark nothing counts as a record, and the header is the one item
        // named; the missing end is not reported as well.
        QTest::newRow("no header mark") << QByteArray("LOC CODE: 40217\r\n5,+,030,") << qint64(0)
                                        << false << QStringList{"the survey header"};
        // An empty download names nothing as missing, as there is nothing yet to judge.
        QTest::newRow("nothing") << QByteArray() << qint64(0) << false << QStringList{};
    }
    void progressCountsRecordsAndNamesWhatIsMissing() {
        QFETCH(QByteArray, received);
        QFETCH(qint64, records);
        QFETCH(bool, endSeen);
        QFETCH(QStringList, missing);
        // Whole and one byte at a time: the same count.
        for (const qsizetype piece : {received.size(), qsizetype(1)}) {
            DownloadProgress progress;
            progress.start(0);
            for (qsizetype at = 0; at < received.size(); at += std::max<qsizetype>(piece, 1)) {
                // The second argument is a time in milliseconds. The offset serves for it, as it
                // never goes backwards and none of the figures checked here depend on the clock.
                progress.add(QByteArrayView(received).sliced(at).first(
                                 std::min(piece, received.size() - at)),
                             at);
            }
            QCOMPARE(progress.bytes(), received.size());
            QCOMPARE(progress.records(), records);
            QCOMPARE(progress.endSeen(), endSeen);
            const QStringList found = progress.missing();
            QCOMPARE(found.size(), missing.size());
            for (qsizetype i = 0; i < found.size(); ++i) {
                // Compares the beginning only, because an item may go on with details, such as how
                // many fields of the cut record came in.
                QVERIFY2(found[i].startsWith(missing[i]), qPrintable(found[i]));
            }
        }
    }

    // The verdict on a download that has fallen quiet is the import's own:
    // each download it calls complete is stored whole by the import, with
    // the vehicles it counted; each it does not names what is missing.
    void verdictIsTheImports_data() {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<bool>("lineQuiet");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("missing");  // the start of one of the items
        const QByteArray small = fixture("survey_small.svy");
        const QByteArray noEnd = fixture("survey_no_end_mark.svy");
        QTest::newRow("whole download") << small << false << true << QString();
        // This row and the next use the same bytes and differ only in whether the line is quiet.
        // Without an end mark it is the silence that tells a finished download from one still
        // under way.
        QTest::newRow("no end mark, line quiet") << noEnd << true << true << QString();
        QTest::newRow("no end mark, still receiving")
            << noEnd << false << false << "the end of the survey data";
        QTest::newRow("line noise") << testing::lineNoise(50000, 17) << true << false
                                    << "vehicle records the import can read";
        QTest::newRow("line noise without a header mark")
            << testing::lineNoise(50000, 17, false) << true << false << "the survey header";
        // Cuts after the number and direction of a record, so its speed is missing. A quiet line
        // does not make up for that.
        QTest::newRow("stops inside a record, line quiet")
            << small.first(small.indexOf("610,+,") + 6) << true << false
            << "the end of the survey data";
        QTest::newRow("header only, line quiet") << small.first(small.indexOf("*RECS:") + 8) << true
                                                 << false << "the end of the survey data";
        // Both records are whole, but there is one in each direction, so no more than one vehicle
        // approaches, fewer than the three named in the message.
        QTest::newRow("too few approaching vehicles, line quiet")
            << small.first(small.indexOf("*RECS:") + 8) + "5,+,030,65,-,041,\r\n"
            << true << false
            << "vehicle records the import can read (the download has fewer than three";
    }
    void verdictIsTheImports() {
        QFETCH(QByteArray, received);
        QFETCH(bool, lineQuiet);
        QFETCH(bool, complete);
        QFETCH(QString, missing);
        DownloadProgress progress;
        progress.start(0);
        progress.add(received, 0);
        const DownloadVerdict verdict = judgeDownload(received, progress, lineQuiet);
        QCOMPARE(verdict.complete, complete);
        if (complete) {
            QVERIFY(verdict.missing.isEmpty());
            QTemporaryDir folder;
            const QString database = folder.filePath(QStringLiteral("vimbel.mdb"));
            // The import needs a database with its tables in place, so this comes first.
            createEmptyDatabase(database);
            // The end mark filter works on a copy, which is then what the import reads; it must
            // accept each download that the verdict calls complete.
            QByteArray marked = received;
            QVERIFY(endMarkFilter(marked));
            // The same valid entries go with every row, so a difference in the result can come
            // only from the download.
            const ImportInputs inputs = {"062103-A", "40217", "Elm Street", "06/21/2003",
                                         "14:05",    "035",   "040",        "045",
                                         "MPH",      "North", "School"};
            const ImportResult stored = importSurvey(database, inputs, marked);
            QCOMPARE(stored.outcome, ImportOutcome::Added);
            // Ties the two counts together: if the verdict and the import ever read records
            // differently, the numbers part here.
            QCOMPARE(stored.vehicles, verdict.vehicles);
        } else {
            // Several items may be missing at once, so it is enough that one of them starts with
            // the expected words.
            QVERIFY2(std::any_of(verdict.missing.begin(), verdict.missing.end(),
                                 [&](const QString& item) { return item.startsWith(missing); }),
                     qPrintable(verdict.missing.join(u'|')));
            // An incomplete download with a header mark must give a warning. Without the mark the
            // warning may be empty, and the missing header is named in the verdict itself.
            QVERIFY(!incompleteDownloadWarning(verdict).isEmpty() || !verdict.headerMark);
        }
    }

    // Works with made-up times, so the figures are exact. The summary is taken at 3,615,000 ms,
    // counted from start() and not from the first byte, which gives 1:00:15. 12,346 bytes over
    // 3,615 seconds is about 3.4, shown as 3 bytes/s. The last byte came at 3,601,000 ms, so at
    // 3,602,000 the line has been quiet for 1000 ms.
    void progressFiguresReadAsTheyShould() {
        DownloadProgress progress;
        progress.start(0);
        progress.add(QByteArray(12345, 'x'), 1000);
        progress.add("y", 3600 * 1000 + 1000);
        QCOMPARE(progress.summary(3600 * 1000 + 2000 + 13 * 1000),
                 QStringLiteral("12,346 bytes, 0 vehicle records, 1:00:15, 3 bytes/s"));
        QCOMPARE(progress.quietMs(3600 * 1000 + 2000), qint64(1000));
    }

    // A recovery file that still holds a download nobody kept (its raw file
    // could not be written) is moved aside by the next download, not emptied.
    void unkeptRecoveryFileIsMovedAsideNotEmptied() {
        QTemporaryDir folder;
        const QString path = recoveryFilePath(folder.path());
        {
            QFile left(path);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("+025,10:15,06/21/03 left by the last run");
        }
        DownloadRecording recording;
        QVERIFY(recording.start(path).ok);
        QVERIFY(recording.append("+030").ok);
        recording.finish();
        // The usual path holds the new download alone, and finishing leaves that file where it is.
        QCOMPARE(testing::bytesOf(path), QByteArray("+030"));
        const QStringList aside =
            QDir(folder.path()).entryList({QStringLiteral("download-in-progress-*.rcv")});
        // Exactly one file matches the pattern, the old one under its new name; the current
        // recovery file must not match it.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(testing::bytesOf(QDir(folder.path()).filePath(aside.front())),
                 QByteArray("+025,10:15,06/21/03 left by the last run"));
    }

    // A sender that paces its bytes like the sign: the figures move as they
    // come, the bytes reach the recording as they arrive, and the download
    // is complete only once the end has come and the line has been quiet.
    void pacedDownloadBecomesCompleteAfterTheQuiet() {
        PtyPair pty;
        QVERIFY(pty.ready());
        SerialPortLink link;
        QVERIFY(link.openDevice(pty.portEnd()).ok);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);
        QTemporaryDir folder;
        DownloadRecording recording;
        QVERIFY(recording.start(recoveryFilePath(folder.path())).ok);
        // The recording is attached before begin(), so that the first bytes are written to it as
        // well.
        receiver.setRecording(&recording);
        // The quiet time is twenty times the 30 ms pause between pieces below, so the gaps in
        // sending are not taken for the end of the download.
        receiver.setQuietTime(600);
        QSignalSpy completed(&receiver, &DownloadReceiver::completed);
        receiver.begin();
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

        const QByteArray survey = fixture("survey_small.svy");
        // Despite its name this is an offset, the place where the closing text starts; the text is
        // held back until the records alone have completed the download.
        const qsizetype records = survey.indexOf("END OF");
        qint64 lastRecords = -1;
        // Pieces of 40 bytes cut records wherever they fall. The running count may stand still
        // from one piece to the next but must never drop.
        for (qsizetype at = 0; at < records; at += 40) {
            const QByteArray piece = survey.sliced(at, std::min<qsizetype>(40, records - at));
            sign.write(piece);
            QTRY_COMPARE(receiver.progress().bytes(), at + piece.size());
            QVERIFY(receiver.progress().records() >= lastRecords);
            lastRecords = receiver.progress().records();
            // Read while the recording is still open: the bytes must be in the file as soon as
            // they are counted, or a program that stops during a download would lose them.
            QCOMPARE(testing::bytesOf(recoveryFilePath(folder.path())),
                     survey.first(at + piece.size()));
            QTest::qWait(30);
        }
        QCOMPARE(receiver.progress().records(), qint64(16));
        // All records are in and whole, but not the end: the quiet line
        // completes the download without it.
        QTRY_COMPARE(completed.size(), 1);
        QVERIFY(receiver.isComplete());
        QVERIFY(!receiver.verdict().endSeen);
        QVERIFY(receiver.progress().quietMs(receiver.now()) >= 600);

        // The closing text after all: the download goes on, and is complete
        // again, with its end, once the line is quiet again.
        sign.write(survey.sliced(records));
        QTRY_VERIFY(receiver.progress().endSeen());
        // New bytes take back the earlier completion even though the end has now been seen. This
        // has to be checked before another 600 ms have passed.
        QVERIFY(!receiver.isComplete());
        // The signal comes once for each time the download becomes complete, so a listener must be
        // ready to get it again for the same download.
        QTRY_COMPARE(completed.size(), 2);
        QVERIFY(receiver.verdict().endSeen);
        QVERIFY(receiver.isComplete());
        QVERIFY(receiver.progress().quietMs(receiver.now()) >= 600);
        QCOMPARE(shared.downloadText, survey);
        QVERIFY(receiver.progress().missing().isEmpty());
        QVERIFY(incompleteDownloadWarning(receiver.verdict()).isEmpty());
    }

    // The sign stops half-way and the line stays quiet: never complete, and
    // the warning names what is missing.
    void downloadStoppingHalfWayIsWarnedOf() {
        PtyPair pty;
        QVERIFY(pty.ready());
        SerialPortLink link;
        QVERIFY(link.openDevice(pty.portEnd()).ok);
        SharedValues shared;
        DownloadReceiver receiver(link, shared);
        receiver.setQuietTime(200);
        QSignalSpy completed(&receiver, &DownloadReceiver::completed);
        receiver.begin();
        QFile sign(pty.signEnd());
        QVERIFY(sign.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray survey = fixture("survey_small.svy");
        // Stops after "610,", which is the number of a record without direction or speed: the 1 of
        // 3 fields that the warning below has to report.
        const QByteArray half = survey.first(survey.indexOf("610,+,") + 4);
        sign.write(half);
        QTRY_COMPARE(shared.downloadText, half);
        // Three times the quiet time, long enough for a wrong completion to have been signalled.
        QTest::qWait(600);
        QCOMPARE(completed.size(), 0);
        const QString warning = incompleteDownloadWarning(receiver.verdict());
        QVERIFY2(warning.contains(QStringLiteral("the end of the survey data")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("the rest of the last vehicle record (it stops "
                                                 "after 1 of its 3 fields)")),
                 qPrintable(warning));
        // The warning also says how much did arrive: 8 records, where the whole fixture counts 16.
        QVERIFY2(warning.contains(QStringLiteral("8 vehicle records")), qPrintable(warning));
    }
};

// Creates the application object whose event loop runs during the QTRY checks and waits; the real
// link's arrivals and the receiver's quiet time depend on it.
QTEST_MAIN(SerialDownloadTest)
#include "test_serial_download.moc"
