// The import tab driven as the operator drives it, with a real serial port:
// port 1 is one end of a pseudo-terminal pair, the test plays the sign on the
// other end. Which panels each step leaves shown, what the sign's bursts do
// to the text and the counter, and a download carried through the raw-file
// dialog into the database.
#include "download/raw_files.h"
#include "file_bytes.h"
#include "line_noise.h"
#include "operator_steps.h"
#include "pty_pair.h"
#include "running_program.h"
#include "serial/download_receiver.h"
#include "serial/download_recording.h"
#include "stats/text_limits.h"
#include "store/database.h"
#include "ui/application.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace vimbel;
using vimbel::testing::PtyPair;

namespace {

// A file that cannot be opened comes back as an empty array, the same as an empty file, and
// nothing is reported here.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(VIMBEL_FIXTURES "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The panels whose showing the import tab decides.
const QStringList kPanels = {"CommPanel",   "OpenFile", "ProcessPanel", "BlockPanel", "txtTerm",
                             "FinishPanel", "Modify",   "SaveLog2",     "ModifyFrame"};

// What is left showing once a download is processed or a raw file loaded. The names stand in the
// order of kPanels because shownPanels() collects them in that order and the lists are compared
// item by item: OpenFile has to go in front of these, ModifyFrame after them.
const QStringList kReview = {"txtTerm", "FinishPanel", "Modify", "SaveLog2"};

}  // namespace

// The data tables carry these two types as columns, which goes through Qt's metatype system. The
// macro has to stand at global scope, ahead of the tests that use the types.
Q_DECLARE_METATYPE(vimbel::TextLimit)
Q_DECLARE_METATYPE(std::optional<vimbel::MessageAnswer>)

class ImportTabDownloadTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again before each row of its data, so no
    // row sees the files, ports or counters of the one before. The pair is made first because the
    // port map needs the path of its port end, and the program is given that map when it is made.
    void init() {
        pty_ = std::make_unique<PtyPair>();
        QVERIFY(pty_->ready());
        ports_ = PortMap();
        ports_.setDevice(1, pty_->portEnd());
        // A device path that is not there, so opening port 2 fails every time and with a system
        // message the tests can spell out word for word.
        ports_.setDevice(2, QStringLiteral("/dev/no-such-serial-port-import-tab"));
        program_ = std::make_unique<testing::RunningProgram>(ports_);
        // The file the "load" step picks from the dialog. It also counts among the raw files of
        // the folder, so tests that list the folder have to allow for it.
        QFile::copy(QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"),
                    program_->folder.filePath(QStringLiteral("saved.svy")));
        main_ = program_->showMainWindow();
        tab_ = main_->importTab();
        // Unbuffered, so a write reaches the line at once. With buffering, QFile could hold back a
        // short burst and the waits for it to arrive would run out.
        sign_ = std::make_unique<QFile>(pty_->signEnd());
        QVERIFY(sign_->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    }
    // Taken down in the reverse of the order of init(): the program still has the port end open
    // until it goes, so the pair is dropped last. main_ and tab_ own nothing and are set again by
    // the next init().
    void cleanup() {
        sign_.reset();
        program_.reset();
        pty_.reset();
    }

    // A row gives the steps for run(), the panels showing after the last of them, in the order of
    // kPanels, and whether the serial link is then open.
    void eachStepShowsItsPanels_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("portOpen");
        const QStringList choice = {"CommPanel", "OpenFile"};
        const QStringList receiving = {"ProcessPanel", "BlockPanel"};
        const QStringList failed = {"ProcessPanel", "SaveLog2"};
        const QStringList loaded = QStringList{"OpenFile"} + kReview;
        QTest::newRow("start") << QStringList{} << choice << false;
        QTest::newRow("OK") << QStringList{"ok"} << receiving << true;
        // A port that fails to open still costs the load panel: OpenFile is gone although
        // CommPanel stays for another try.
        QTest::newRow("OK on a port that cannot open")
            << QStringList{"ok2"} << QStringList{"CommPanel"} << false;
        QTest::newRow("receiving") << QStringList{"ok", "send"} << receiving << true;
        QTest::newRow("processed") << QStringList{"ok", "send", "process"} << kReview << false;
        QTest::newRow("processing failed") << QStringList{"ok", "process"} << failed << false;
        QTest::newRow("processing failed again")
            << QStringList{"ok", "process", "process"} << failed << false;
        // Reset opens the port again by itself, port 1 when none was chosen yet. That is why the
        // choice panels stand here together with an open port, while at plain start the same
        // panels go with a closed one.
        QTest::newRow("reset at start") << QStringList{"reset"} << choice << true;
        // No download is open on the port choice: nothing the sign sends is
        // taken or counted.
        QTest::newRow("sign sends after reset")
            << QStringList{"reset", "unheard"} << choice << true;
        QTest::newRow("reset while receiving, abandoning the download")
            << QStringList{"ok", "send", "abandon"} << choice << true;
        // The same button as in the row before, but with no Yes queued for the question it asks,
        // so the download goes on and the receiving panels stay.
        QTest::newRow("reset while receiving, going on with it")
            << QStringList{"ok", "send", "reset"} << receiving << true;
        QTest::newRow("reset from review")
            << QStringList{"ok", "send", "process", "reset"} << choice << true;
        QTest::newRow("reset while correcting")
            << QStringList{"ok", "send", "process", "modify", "reset"} << choice << true;
        // "Another" brings CommPanel back and leaves OpenFile as it finds it: hidden after a
        // download, as in this row, and showing after a load, as in the next.
        QTest::newRow("another download from review")
            << QStringList{"ok", "send", "process", "another"} << QStringList{"CommPanel"} << true;
        QTest::newRow("another download keeps the load panel")
            << QStringList{"load", "another"} << choice << true;
        QTest::newRow("load at start") << QStringList{"load"} << loaded << false;
        QTest::newRow("load closes the port reopened by reset")
            << QStringList{"reset", "unheard", "load"} << loaded << false;
        QTest::newRow("modify in review") << QStringList{"ok", "send", "process", "modify"}
                                          << (kReview + QStringList{"ModifyFrame"}) << false;
        QTest::newRow("save in review")
            << QStringList{"ok", "send", "process", "save"} << kReview << false;
        // Saving is offered after a failed processing too, and closing the dialog puts back the
        // panels of the failure, not those of the review.
        QTest::newRow("save after processing failed")
            << QStringList{"ok", "process", "save"} << failed << false;
    }
    // The main window is checked after each step and not just at the end, because the raw-file
    // dialog disables it while open and a step that failed to enable it again would spoil those
    // that follow.
    void eachStepShowsItsPanels() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, visible);
        QFETCH(bool, portOpen);
        for (const QString& step : steps) {
            run(step);
            QVERIFY2(main_->isEnabled(), qPrintable(step));
        }
        QCOMPARE(shownPanels(), visible);
        QCOMPARE(tab_->serialLink().isOpen(), portOpen);
        // QApplication keeps override cursors on a stack. One left there means that some path,
        // perhaps an early return on a failure, set the busy cursor and never took it off.
        QVERIFY(!QApplication::overrideCursor());
    }

    // A row lists every message its steps may raise, in order. The whole list is compared, so a
    // message too many fails as surely as a missing one.
    void messagesOfTheGuardedSteps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("nothing received")
            << QStringList{"ok", "process"} << QStringList{kCorruptDownloadMessage};
        // The "noise" step sends the three bytes "xyz", so something has been received, yet the
        // answer is the same as for an empty download.
        QTest::newRow("too little received")
            << QStringList{"ok", "noise", "process"} << QStringList{kCorruptDownloadMessage};
        // The message names the device and the system's reason.
        const QString locked = portLockedMessage(
            {false,
             QStringLiteral("/dev/no-such-serial-port-import-tab: No such file or directory")});
        QTest::newRow("port that cannot open") << QStringList{"ok2"} << QStringList{locked};
        // The last port set is 2, so the reset's reopen fails too.
        QTest::newRow("reset reopens a port that cannot open")
            << QStringList{"ok2", "reset"} << QStringList{locked, locked};
        // The empty list matters: opening port 1 again by reset has to pass without a word to the
        // operator.
        QTest::newRow("reset at start opens port 1") << QStringList{"reset"} << QStringList{};
    }
    void messagesOfTheGuardedSteps() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, messages);
        for (const QString& step : steps) {
            run(step);
        }
        QCOMPARE(program_->messenger.texts(), messages);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The sign's end of the line closes while the port is open: no reads
    // that return nothing at full speed, the operator told once, the port
    // closed, and a download cut short still processed and imported.
    void lostLinkIsClosedAndReported_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("downloading");
        QTest::newRow("while receiving") << QStringList{"ok", "send"} << true;
        QTest::newRow("idle after reset") << QStringList{"reset"} << false;
        QTest::newRow("idle after another download")
            << QStringList{"ok", "send", "process", "another"} << false;
    }
    // The panels and the received text are noted before the line is cut and compared afterwards,
    // since losing the link may close the port and change the port line but must leave both of
    // these alone.
    void lostLinkIsClosedAndReported() {
        QFETCH(QStringList, steps);
        QFETCH(bool, downloading);
        for (const QString& step : steps) {
            run(step);
        }
        const QStringList panels = shownPanels();
        const QByteArray received = program_->app->shared().downloadText;
        // Whatever the steps themselves raised is dropped, so that the list checked below holds
        // what the loss of the line brings.
        program_->messenger.clear();
        // The test's own handle on the sign's end is closed before hangUp(), so that it does not
        // hold that end of the line open.
        sign_.reset();
        QVERIFY(pty_->hangUp());
        QTRY_VERIFY(!tab_->serialLink().isOpen());
        // A reader woken again and again by a dead line would keep a processor busy, a share near
        // 1, where a program that merely waits stays near 0. The messages are checked after this
        // wait, so a report repeated during it would show up as a second entry.
        const double share = testing::processorShareWhileWaiting(3000);
        QVERIFY2(share < 0.25, qPrintable(QString::number(share)));
        QCOMPARE(program_->messenger.texts(), QStringList{linkLostMessage(1, downloading)});
        QCOMPARE(label("Label2"), portLostLine(1));
        QCOMPARE(shownPanels(), panels);
        QCOMPARE(program_->app->shared().downloadText, received);
        // The idle rows have no download in progress, so there is nothing to process. Here the
        // bytes taken before the cut have to give the full 10 records, as from a line that stayed
        // up.
        if (downloading) {
            click("ProcessDownload");
            QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-A"));
            importAs("A");
            QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
        }
    }

    // The texts typed on the finish panel and in the header correction: one
    // at its limit is taken, a longer one is refused when pasted, and when
    // put in otherwise, before anything is stored or changed.
    void typedTextsAreHeldToTheirLimits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<TextLimit>("limit");
        QTest::addColumn<bool>("over");
        // Pairs the name of a control with the limit it is held to. Names beginning with Text4_
        // belong to the header correction, and the test relies on that prefix to choose the panel
        // and the button, so a new box has to follow it.
        const std::pair<const char*, const TextLimit*> boxes[] = {
            {"Input_Location", &kLocationLimit},
            {"Input_Direction", &kDirectionLimit},
            {"Input_Zone", &kZoneLimit},
            {"Input_Posted_Speed", &kPostedSpeedLimit},
            {"Text4_0", &kStartDateLimit},
            {"Text4_1", &kStartTimeLimit},
            {"Text4_2", &kBatchNumberLimit},
            {"Text4_3", &kLocationCodeLimit},
            {"Text4_4", &kCorrectedSpeedLimit},
            {"Text4_5", &kCutoffLimit},
            {"Text4_6", &kAlarmLimit}};
        // Two rows for a box: text of exactly the limit, which is taken, and text one character
        // longer, which is refused.
        for (const auto& [box, limit] : boxes) {
            QTest::newRow(QByteArray(box) + " at the limit") << box << *limit << false;
            QTest::newRow(QByteArray(box) + " one over") << box << *limit << true;
        }
    }
    void typedTextsAreHeldToTheirLimits() {
        QFETCH(QString, box);
        QFETCH(TextLimit, limit);
        QFETCH(bool, over);
        const bool correction = box.startsWith(QLatin1String("Text4_"));
        run("ok");
        run("send");
        run("process");
        // The finish panel is filled in properly first, so that a refusal can come from no other
        // box than the one under test. That box is emptied and given its text further down.
        child<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Street"));
        child<QComboBox>("Input_Direction")->setCurrentText(QStringLiteral("North"));
        child<QComboBox>("Input_Zone")->setCurrentText(QStringLiteral("School"));
        if (correction) {
            click("Modify");
        }
        // Some names belong to a plain line edit, others to a combo box such as Input_Direction.
        // For those the line edit inside the combo box is used, so the rest of the test handles
        // both alike.
        auto* edit = main_->findChild<QLineEdit*>(box);
        if (edit == nullptr) {
            edit = child<QComboBox>(qPrintable(box))->lineEdit();
        }
        // The paste stands for the operator's own input, so the box needs the focus in a window
        // that is really active. Activation is up to the window system and takes a moment, hence
        // the wait.
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_));
        edit->setFocus();
        edit->clear();
        program_->messenger.clear();
        // A limit of 3, for instance, gives "444" in the row at the limit and "4444" in the row
        // over it.
        const QString text = QStringLiteral("4").repeated(limit.length + (over ? 1 : 0));
        QApplication::clipboard()->setText(text);
        edit->paste();
        const char* button = correction ? "ApplyChanges" : "Process";
        if (!over) {
            QCOMPARE(edit->text(), text);
            // What acceptance looks like depends on the panel: the correction closes its frame
            // without a message, while the finish panel stores the survey and reports the 10
            // records.
            click(button);
            if (correction) {
                QVERIFY(program_->messenger.texts().isEmpty());
                QVERIFY(!child<QWidget>("ModifyFrame")->isVisible());
            } else {
                QCOMPARE(program_->messenger.texts(), QStringList{"10 records added"});
            }
            return;
        }
        // The box stays empty: a paste that is too long is refused whole, not cut down to the part
        // that would fit.
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(program_->messenger.texts(), QStringList{tooLongMessage(limit)});
        // Put in by other means than the operator's typing: still refused.
        program_->messenger.clear();
        // The focus moves to the button first, so the box is not being edited when its text
        // changes. The text is then still there at the press, and it is the button's own check
        // that has to refuse it.
        child<QWidget>(button)->setFocus();
        edit->setText(text);
        click(button);
        QCOMPARE(program_->messenger.texts(), QStringList{tooLongMessage(limit)});
        // The refusal comes before any change: the correction stays open over the old header
        // values, and on the finish panel no header has been written. COUNT(*) yields a row even
        // when nothing matches, so "0" is a real answer from the table and not an empty result.
        if (correction) {
            QVERIFY(child<QWidget>("ModifyFrame")->isVisible());
            QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-A"));
            QCOMPARE(shown("Input_Batch_Date"), QStringLiteral("03/14/2003"));
        } else {
            QCOMPARE(row("SELECT COUNT(*) FROM Header WHERE Batch_Number = ?1", "031403-A"),
                     QStringList{"0"});
        }
    }

    void portLineNamesTheOpenPort() {
        QCOMPARE(label("Label2"), QStringLiteral("comm choice"));
        run("ok");
        QCOMPARE(label("Label2"), QStringLiteral("Communication Port #1 Open For Download"));
    }

    // The counter goes on from what it shows: 1 at start, 0 after a reset.
    void counterCountsOnFromWhatItShows_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("after start") << QStringList{"ok"} << "1"
                                     << "2";
        QTest::newRow("after reset") << QStringList{"reset", "ok"} << "0"
                                     << "1";
        // Processing with nothing received fails, yet it also puts the counter to 0, so the next
        // download starts from 0 as after a reset.
        QTest::newRow("after processing and another download")
            << QStringList{"ok", "process", "another", "ok"} << "0"
            << "1";
    }
    void counterCountsOnFromWhatItShows() {
        QFETCH(QStringList, steps);
        QFETCH(QString, before);
        QFETCH(QString, after);
        for (const QString& step : steps) {
            run(step);
        }
        QCOMPARE(label("BlockText"), before);
        // One record in one write of eight bytes, which has to count as one burst: 1 becomes 2, or
        // 0 becomes 1.
        send("5,+,030,");
        QCOMPARE(label("BlockText"), after);
        QVERIFY(child<QWidget>("BlockPanel")->isVisible());
    }

    void burstsFromTheSignAreProcessedOntoTheFinishPanel() {
        run("ok");
        const QByteArray survey = fixture("survey_example.svy");
        // The survey is cut at 120 and 270 characters, without regard to where records end, so the
        // receiver has to join the parts itself. The last literal is written in two pieces because
        // a hex escape takes in all the hex digits that follow: in one piece the C would become
        // part of the escape.
        const QList<QByteArray> bursts = {survey.first(120), survey.sliced(120, 150),
                                          survey.sliced(270),
                                          "Temp 21\xB0"
                                          "C\r\n"};
        QByteArray all;
        int counter = label("BlockText").toInt();
        for (const QByteArray& burst : bursts) {
            send(burst);
            all += burst;
            // The counter must rise, but not by exactly one: the line may hand over a long write
            // in several reads, and these may be counted one by one.
            QVERIFY(label("BlockText").toInt() > counter);
            counter = label("BlockText").toInt();
        }
        QCOMPARE(program_->app->shared().downloadText, all);

        click("ProcessDownload");
        // Processing also puts the burst counter back to 0, ready for the next download.
        QCOMPARE(label("BlockText"), QStringLiteral("0"));
        // The batch number is the survey date as month, day and two-digit year with the trailer
        // letter behind it: 03/14/2003 and A give 031403-A.
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-A"));
        QCOMPARE(shown("Input_Batch_Date"), QStringLiteral("03/14/2003"));
        QCOMPARE(shown("Input_Start_Time"), QStringLiteral("22:15"));
        QCOMPARE(shown("Input_Location_Code"), QStringLiteral("51120"));
        QCOMPARE(shown("Input_Posted_Speed"), QStringLiteral("035"));
        QCOMPARE(shown("Input_Cutoff_Set") + "/" + shown("Input_Alarm_Set"),
                 QStringLiteral("040/045"));
        const QString term = child<QPlainTextEdit>("txtTerm")->toPlainText();
        // The single byte 0xB0 has to show as the degree sign U+00B0, so the bytes are read as
        // Latin-1. Read as UTF-8, a lone 0xB0 is not valid and would turn into a replacement
        // character.
        QVERIFY(term.contains(QStringLiteral("Temp 21\u00B0C")));
        // A record has three fields, as in "5,+,030,": offset, direction and speed. In the marked
        // text the middle field of this one holds an asterisk in place of a direction.
        QVERIFY(term.contains(QStringLiteral("98000,*,033,")));  // the end marked
    }

    void startingOverEmptiesTheShownDownload() {
        run("ok");
        run("send");
        run("process");
        child<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Street"));
        child<QComboBox>("Input_Direction")->setCurrentText(QStringLiteral("West"));
        run("another");
        // Both what was read from the header and what the operator typed have to be gone, so
        // nothing of one survey can slip into the next.
        for (const char* name :
             {"Input_Batch_Date", "Input_Start_Time", "Input_Batch_Number", "Input_Location_Code",
              "Input_Cutoff_Set", "Input_Alarm_Set", "Input_Location", "Input_Posted_Speed"}) {
            QVERIFY2(shown(name).isEmpty(), name);
        }
        QVERIFY(child<QPlainTextEdit>("txtTerm")->toPlainText().isEmpty());
        // Two things outlast the start-over: the direction picked in its combo box, and the
        // received bytes in the shared state. Just the shown copy of the text is emptied.
        QCOMPARE(child<QComboBox>("Input_Direction")->currentText(), QStringLiteral("West"));
        QVERIFY(!program_->app->shared().downloadText.isEmpty());
        QCOMPARE(label("BlockText"), QStringLiteral("0"));
    }

    void resetButtonStandsUprightAtTheRightEdge() {
        auto* reset = child<QPushButton>("Command1");
        QCOMPARE(reset->text(), QStringLiteral("R E S E T"));
        QVERIFY(reset->isVisible());
        // More than ten times as high as it is wide: a narrow strip with its caption running
        // downwards.
        QVERIFY(reset->height() > 10 * reset->width());
        // geometry() is given relative to the parent widget, so this comparison holds for as long
        // as both controls are placed in the same parent.
        QVERIFY(reset->geometry().right() > child<QWidget>("FinishPanel")->geometry().right());
    }

    // What the sign sent keeps its survey through the raw files: imported
    // directly, after one save and load, and after two, the same vehicles and
    // the same statistics are stored, and each save writes the same file.
    void surveyIsTheSameThroughSaveAndLoad_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("vehicles");
        const QByteArray example = fixture("survey_example.svy");
        const QByteArray small = fixture("survey_small.svy");
        // Everything ahead of the sign's closing text, that is the header and the records, so that
        // the rows below can put an ending of their own behind it.
        const QByteArray records = small.first(small.indexOf("END OF"));
        QTest::newRow("example") << example << 10;
        QTest::newRow("small") << small << 11;
        QTest::newRow("line noise after the records") << example +
                                                             "Temp 21\xB0"
                                                             "C\r\n"
                                                      << 10;
        // Here the sign itself puts an asterisk in front of its closing text. It must not be taken
        // for a header or cost a record: the 11 vehicles are the same as without it.
        QTest::newRow("end mark sent by the sign") << records + "*\r\nEND OF SURVEY DATA\r\n" << 11;
        // The last character is never looked at by the filter; once a CR LF
        // follows it, it would be.
        QTest::newRow("cut off after a direction") << small.first(small.indexOf("1300,+") + 6) << 9;
        // The header mark in the last 200 characters, but not in the last
        // 200 of the text with a CR LF added.
        const qsizetype pad = 199 - (records.size() - records.indexOf('*'));
        // The text from the header mark to the very end is brought to 199 characters. If mark and
        // records took 150, pad would be 49: closing text filled up to 47, then CR LF. The CR LF
        // added on saving makes it 201, which puts the mark just outside the last 200.
        // leftJustified() fills up but does not shorten, so pad - 2 has to be at least the 18
        // characters of the closing text.
        QTest::newRow("header mark 199 characters from the end")
            << records + QByteArray("END OF SURVEY DATA").leftJustified(pad - 2, ' ') + "\r\n"
            << 11;
    }
    // The survey is imported three times, as batches A, B and C: straight from the line, from the
    // first saved file, and from a file saved out of that one. The three then stand side by side
    // in the database for comparison.
    void surveyIsTheSameThroughSaveAndLoad() {
        QFETCH(QByteArray, sent);
        QFETCH(int, vehicles);
        run("ok");
        send(sent);
        // Cut off with no end after the records: processed on the warning's Yes.
        const bool cut = QByteArray(QTest::currentDataTag()).startsWith("cut off");
        // The answer is queued ahead of the click, because the question is asked and answered
        // while the click is being handled.
        if (cut) {
            program_->messenger.answerNext(MessageAnswer::Yes);
        }
        click("ProcessDownload");
        // The other rows have to pass without any warning, including the one with line noise
        // behind its records.
        QCOMPARE(program_->messenger.messages().size(), cut ? 1 : 0);
        if (cut) {
            QCOMPARE(program_->messenger.messages().first().title,
                     QStringLiteral("Download Not Complete"));
        }
        const QString added = QString::number(vehicles) + " records added";
        const QString direct = importAs("A");
        QCOMPARE(program_->messenger.lastText(), added);

        QStringList again;
        for (const QString& name : {QStringLiteral("once"), QStringLiteral("twice")}) {
            saveAs(name);
            // The file holds the bytes as they came, not the marked text that is shown, plus one
            // CR LF. In the second round the text comes from a file that already ends in that CR
            // LF, so one more added on saving would fail here.
            QCOMPARE(testing::bytesOf(program_->folder.filePath(name + ".svy")), sent + "\r\n");
            click("Command1");
            loadFile(name + ".svy");
            // The first loaded copy goes in as B, the second as C. The letter is part of the batch
            // number, which keeps the three imports apart.
            again << importAs(again.isEmpty() ? "B" : "C");
            QCOMPARE(program_->messenger.lastText(), added);
        }
        QCOMPARE(survey(again[0]), survey(direct));
        QCOMPARE(survey(again[1]), survey(direct));
    }

    // A file saved by earlier versions holds the download already marked; it
    // loads and imports as it always did (the last records before its mark
    // were lost when it was saved), and saving it again loses no more.
    void fileSavedMarkedImportsAsBefore() {
        QByteArray marked = fixture("survey_example.svy");
        // The filter changes the array in place and returns whether it did its marking; from here
        // on the variable holds the marked text.
        QVERIFY(endMarkFilter(marked));
        QFile old(program_->folder.filePath(QStringLiteral("june3.svy")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(marked + "\r\n");
        old.close();

        loadFile(QStringLiteral("june3.svy"));
        QCOMPARE(shownPanels(), QStringList{"OpenFile"} + kReview);
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-A"));
        const QString batch = importAs("A");
        // Seven, where the unmarked fixture gives ten: the three records behind the mark cannot be
        // had back from such a file.
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("7 records added"));
        QCOMPARE(row("SELECT Location_Code, Location, Date, Time, Violation_Alert, Blank_Speed, "
                     "Alarm_Speed, Radar_Mode, Direction, Zone FROM Header WHERE Batch_Number = ?1",
                     batch),
                 (QStringList{"51120", "Elm Street", "03/14/2003", "22:15", "035", "040", "045",
                              "MPH", "South East", "School"}));
        QCOMPARE(row("SELECT COUNT(*), MIN(Offset), MAX(Offset), MAX(Speed) FROM Veh_Data "
                     "WHERE Batch_Number = ?1",
                     batch),
                 (QStringList{"7", "5", "50000", "35"}));
        // The figures have to agree among themselves: 4 approaching, 2 receding and 1 unknown make
        // the 7 vehicles. The fastest was going 35 with a posted limit of 035 and none counts as
        // over, so a speed equal to the limit counts under it.
        QCOMPARE(row("SELECT Posted_Limit, Number_Under, Number_Over, Total_Vehicles, "
                     "Total_Approach, Total_Receeding, Total_Unknown FROM Summary "
                     "WHERE Batch_Number = ?1",
                     batch),
                 (QStringList{"035", "7", "0", "7", "4", "2", "1"}));

        // Saving writes the same marked bytes again, with no second mark and no second CR LF.
        // Either would alter the records found when june4.svy is loaded below.
        saveAs(QStringLiteral("june4"));
        QCOMPARE(testing::bytesOf(program_->folder.filePath(QStringLiteral("june4.svy"))),
                 marked + "\r\n");
        loadFile(QStringLiteral("june4.svy"));
        const QString again = importAs("B");
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("7 records added"));
        QCOMPARE(survey(again), survey(batch));
    }

    // A port the operator types by its device: the figures move while the
    // sign sends, the download is complete once the end has come and the
    // line has stayed quiet, it is kept as a raw file under its generated
    // name, and the next start offers that port again.
    void typedPortDownloadsToTheCompleteState() {
        // Typing a device has to select the "other" button by itself; the test never clicks it,
        // and CommOK acts on the selected button.
        child<QComboBox>("PortList")->setEditText(pty_->portEnd());
        QVERIFY(child<QRadioButton>("CommPortOther")->isChecked());
        click("CommOK");
        QVERIFY(program_->messenger.texts().isEmpty());
        QCOMPARE(label("Label2"), portOpenLine(pty_->portEnd()));
        QVERIFY(child<QWidget>("ProgressPanel")->isVisible());
        // Shortens the wait for a quiet line. The bursts below have to follow one another faster
        // than this, or the download would be called complete between two of them.
        tab_->receiver().setQuietTime(400);

        const QByteArray survey = fixture("survey_small.svy");
        QString figures = label("DownloadFigures");
        // Bursts of 100 bytes, the last one with whatever is left. The type is named in std::min
        // because the literal is an int and the remainder a qsizetype.
        for (qsizetype at = 0; at < survey.size(); at += 100) {
            send(survey.sliced(at, std::min<qsizetype>(100, survey.size() - at)));
            QVERIFY(label("DownloadFigures") != figures);
            figures = label("DownloadFigures");
            // This holds after the last burst too: the end of the survey has arrived by then, but
            // the quiet time has not yet run out.
            QVERIFY(!label("DownloadState").startsWith(QStringLiteral("Download complete")));
        }
        // The running figure counts 16 vehicle records in a survey from which the import stores
        // 11, so the two numbers cannot stand in for each other.
        QVERIFY2(
            figures.startsWith(QStringLiteral("%1 bytes, 16 vehicle records").arg(survey.size())),
            qPrintable(figures));
        QTRY_VERIFY(label("DownloadState").startsWith(QStringLiteral("Download complete")));
        // The date and the letter in the generated name are those of the batch number 062103-A
        // that the same header gives further down.
        const QString kept = QStringLiteral("download-062103-1405-A.svy");
        QCOMPARE(tab_->keptDownload(), kept);
        QCOMPARE(testing::bytesOf(program_->folder.filePath(kept)), survey + "\r\n");

        click("ProcessDownload");
        QVERIFY(program_->messenger.texts().isEmpty());
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("062103-A"));
        // Once the download is processed and kept as a raw file, the recovery file has to be gone,
        // or the next start would offer the same survey as a recovered one.
        QVERIFY(!QFile::exists(recoveryFilePath(program_->folder.path())));
        // Saved under the operator's own name, the generated one goes.
        saveAs(QStringLiteral("elm-street"));
        QCOMPARE(testing::bytesOf(program_->folder.filePath(QStringLiteral("elm-street.svy"))),
                 survey + "\r\n");
        QVERIFY(!QFile::exists(program_->folder.filePath(kept)));

        // child() searches below main_, so main_ has to be set to the window of the new run before
        // the checks that follow.
        program_->start();
        main_ = program_->app->showMainWindow();
        QVERIFY(child<QRadioButton>("CommPortOther")->isChecked());
        QCOMPARE(child<QComboBox>("PortList")->currentText(), pty_->portEnd());
    }

    // The sign stops half-way: "Process The Imported Data" first warns what
    // is missing; No leaves the download coming in, Yes processes it.
    void downloadStoppingHalfWayIsWarnedOfBeforeProcessing() {
        run("ok");
        const QByteArray survey = fixture("survey_small.svy");
        // Cut right behind the second comma: offset 610 and direction + are there and the speed is
        // missing, which is the "2 of its 3 fields" the warning names.
        send(survey.first(survey.indexOf("610,+,") + 6));
        program_->messenger.answerNext(MessageAnswer::No);
        click("ProcessDownload");
        QCOMPARE(program_->messenger.messages().size(), 1);
        const Message warning = program_->messenger.messages().first();
        QCOMPARE(warning.title, QStringLiteral("Download Not Complete"));
        QCOMPARE(warning.icon, MessageIcon::Warning);
        QVERIFY2(warning.text.contains(QStringLiteral("Missing: the end of the survey data")),
                 qPrintable(warning.text));
        QVERIFY2(warning.text.contains(QStringLiteral("stops after 2 of its 3 fields")),
                 qPrintable(warning.text));
        // After No everything is as before the click: the receiving panels show and the port is
        // open, so the rest could still come in.
        QCOMPARE(shownPanels(), (QStringList{"ProcessPanel", "BlockPanel"}));
        QVERIFY(tab_->serialLink().isOpen());
        // The recovery file holds what came while it comes.
        QCOMPARE(testing::bytesOf(recoveryFilePath(program_->folder.path())),
                 program_->app->shared().downloadText);

        program_->messenger.answerNext(MessageAnswer::Yes);
        click("ProcessDownload");
        // The messenger was not cleared in between, so the second warning brings the count to 2.
        QCOMPARE(program_->messenger.messages().size(), 2);
        QCOMPARE(shownPanels(), kReview);
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("062103-A"));
    }

    // A run that ended mid-download (killed, a power cut) left the recovery
    // file: the next start of the program keeps it as a raw file and offers
    // to load it.
    void nextStartOffersTheRecoveredDownload() {
        // The running program is ended before the file is written, so that nothing it does on
        // closing can touch the recovery file this test leaves behind.
        program_->app.reset();
        const QByteArray survey = fixture("survey_small.svy");
        const QByteArray half = survey.first(survey.indexOf("610,+,") + 6);
        QFile left(recoveryFilePath(program_->folder.path()));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(half);
        left.close();

        program_->messenger.clear();
        program_->start();
        QString batch;
        // run() does not return before the program ends, so the look at the window is set up
        // beforehand and made from inside the event loop. The text is read as a property, which
        // works for a label and a line edit alike. endProgram() stands outside the condition: were
        // the control missing, the loop would still end and the test fail on the empty batch
        // number.
        QTimer::singleShot(300, program_->app.get(), [this, &batch] {
            if (QWidget* number = program_->app->mainWindow()->findChild<QWidget*>(
                    QStringLiteral("Input_Batch_Number"))) {
                batch = number->property("text").toString();
            }
            program_->app->endProgram();
        });
        QCOMPARE(program_->app->run(), 0);
        QCOMPARE(program_->messenger.messages().size(), 1);
        const Message offer = program_->messenger.messages().first();
        QCOMPARE(offer.title, QStringLiteral("Recovered Download"));
        QCOMPARE(offer.buttons, MessageButtons::YesNo);
        QVERIFY2(offer.text.contains(QStringLiteral("download-062103-1405-A.svy")),
                 qPrintable(offer.text));
        QVERIFY2(offer.text.contains(QStringLiteral("Missing: the end of the survey data")),
                 qPrintable(offer.text));
        // The finish panel is filled in although no answer was queued, so the offer was taken as a
        // Yes and the kept file loaded.
        QCOMPARE(batch, QStringLiteral("062103-A"));
        // The text in memory is the bytes that were received, while the kept file checked next has
        // the CR LF that is added on saving.
        QCOMPARE(program_->app->shared().receivedText, half);
        QCOMPARE(testing::bytesOf(
                     program_->folder.filePath(QStringLiteral("download-062103-1405-A.svy"))),
                 half + "\r\n");
        QVERIFY(!QFile::exists(recoveryFilePath(program_->folder.path())));
    }

    // "R E S E T" while the sign sends, in the running program: it asks
    // first, No leaves the download coming in, Yes abandons it; after that
    // nothing the sign sends is counted, recorded or kept as that download,
    // and the next start offers no recovered download.
    void resetMidDownloadAsksAndThenTakesNothingMore() {
        // The survey goes out in three parts: 200 bytes before the first question, 60 between the
        // two, and the rest after the download is abandoned. The second question therefore has to
        // speak of 260 bytes.
        const QByteArray survey = fixture("survey_small.svy");
        const QByteArray first = survey.first(200);
        const QByteArray more = survey.sliced(200, 60);
        QString counter;
        QStringList panels;
        // Starts as true, the value that fails the check below, so a step that never ran cannot
        // pass for a recovery file that is gone.
        bool recovering = true;
        const int status = runProgram({
            [&] { return openPort1(); },
            [&] { return signSends(first); },
            [&] { return testing::clickIn(main_, "Command1"); },  // Enter: No
            [&] { return signSends(more); },
            [&] {
                program_->messenger.answerNext(MessageAnswer::Yes);
                return testing::clickIn(main_, "Command1");
            },
            [&] {
                // signSends() will not do here, because it waits for the bytes to be taken and
                // these must not be. A fixed wait gives them time to arrive and be ignored.
                sign_->write(survey.sliced(260));
                QTest::qWait(300);  // let the pair carry it across
                counter = label("BlockText");
                panels = shownPanels();
                recovering = QFile::exists(recoveryFilePath(program_->folder.path()));
                return true;
            },
        });
        QCOMPARE(status, 0);
        QCOMPARE(program_->messenger.messages().size(), 2);
        for (const Message& question : program_->messenger.messages()) {
            QCOMPARE(question.title, QStringLiteral("Abandon The Download?"));
            QCOMPARE(question.buttons, MessageButtons::YesNo);
            QCOMPARE(question.defaultAnswer, std::optional(MessageAnswer::No));
            QVERIFY2(question.text.contains(QStringLiteral("Start over and abandon it?")),
                     qPrintable(question.text));
            QVERIFY2(question.text.contains(QStringLiteral("Press No to go on receiving it.")),
                     qPrintable(question.text));
        }
        QVERIFY2(program_->messenger.messages()[1].text.contains(QStringLiteral("260 bytes")),
                 qPrintable(program_->messenger.messages()[1].text));
        // Still exactly the 260 bytes: the abandoned download is neither emptied by the reset nor
        // lengthened by what came after it.
        QCOMPARE(program_->app->shared().downloadText, first + more);
        QCOMPARE(counter, QStringLiteral("0"));
        QCOMPARE(panels, (QStringList{"CommPanel", "OpenFile"}));
        QVERIFY(!recovering);
        // What came before the reset is kept, named from its header.
        QCOMPARE(listRawFiles(program_->folder.path()),
                 (QStringList{"download-062103-1405-A.svy", "saved.svy"}));
        QCOMPARE(testing::bytesOf(
                     program_->folder.filePath(QStringLiteral("download-062103-1405-A.svy"))),
                 first + more + "\r\n");

        program_->messenger.clear();
        // With no steps of its own this run just starts and ends, which is enough to show that no
        // recovered download is offered.
        QCOMPARE(runProgram({}), 0);
        QVERIFY(program_->messenger.messages().isEmpty());
    }

    // "Process The Imported Data" on half a download, in the running
    // program: the warning's default is No, so Enter leaves it coming in.
    void enterOnTheIncompleteWarningLeavesTheDownloadComing() {
        const QByteArray survey = fixture("survey_small.svy");
        QStringList panels;
        const int status = runProgram({
            [&] { return openPort1(); },
            [&] { return signSends(survey.first(survey.indexOf("610,+,") + 6)); },
            [&] { return testing::clickIn(main_, "ProcessDownload"); },  // Enter
            [&] {
                // The panels are noted while the program runs: isVisible() is false for everything
                // in a window that has closed.
                panels = shownPanels();
                return true;
            },
        });
        QCOMPARE(status, 0);
        QCOMPARE(program_->messenger.messages().size(), 1);
        const Message warning = program_->messenger.messages().first();
        QCOMPARE(warning.title, QStringLiteral("Download Not Complete"));
        QCOMPARE(warning.defaultAnswer, std::optional(MessageAnswer::No));
        QCOMPARE(panels, (QStringList{"ProcessPanel", "BlockPanel"}));
    }

    // The real question box: Enter presses the default the question names.
    void enterOnTheRealBoxPressesItsDefault_data() {
        QTest::addColumn<std::optional<MessageAnswer>>("defaultAnswer");
        QTest::addColumn<MessageAnswer>("pressed");
        QTest::newRow("default No") << std::optional(MessageAnswer::No) << MessageAnswer::No;
        // With no default named, Enter answers Yes. A question that would do harm on a hasty Enter
        // has to name No itself.
        QTest::newRow("none named") << std::optional<MessageAnswer>() << MessageAnswer::Yes;
    }
    void enterOnTheRealBoxPressesItsDefault() {
        QFETCH(std::optional<MessageAnswer>, defaultAnswer);
        QFETCH(MessageAnswer, pressed);
        // The messenger that puts up real message boxes, where the other tests use the program's
        // messenger that records the questions and takes queued answers.
        BoxMessenger box;
        // ask() holds the caller until the box is answered, so the key press is arranged before it
        // is called. The timer fires once the box runs its event loop, when the box is the active
        // modal widget.
        QTimer::singleShot(0, this, [] {
            if (QWidget* question = QApplication::activeModalWidget()) {
                QTest::keyClick(question, Qt::Key_Return);
            }
        });
        QCOMPARE(
            box.ask(QStringLiteral("Process it as it is?"), QStringLiteral("Download Not Complete"),
                    MessageIcon::Warning, MessageButtons::YesNo, defaultAnswer),
            pressed);
    }

    // What the line brings, judged by the import's readers once it has been
    // quiet: noise is no download (a warning, nothing kept as a survey); whole
    // records without the sign's end mark are complete, and say so.
    void quietLineIsJudgedByWhatTheImportCanRead_data() {
        // The state is compared by its beginning, the warning by a part of it, and the file name
        // by a pattern, since a recovered file carries the date and time of the run.
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("warned");  // empty: no warning
        QTest::addColumn<QString>("keptAs");  // the raw file it is kept in once the window closes
        QTest::newRow("line noise")
            << testing::lineNoise(50000, 17)
            << QStringLiteral("Not a complete download: the line has been quiet for")
            << QStringLiteral("Missing: vehicle records the import can read (")
            << QStringLiteral("^recovered-\\d{8}-\\d{6}\\.svy$");
        // Lacking an end mark is no fault by itself: if the records can be read, the survey is
        // kept under the name made from its header, as a marked one is.
        QTest::newRow("records without an end mark")
            << fixture("survey_no_end_mark.svy")
            << QStringLiteral("Download complete: the line has been quiet for") << QString()
            << QStringLiteral("^download-062103-1405-A\\.svy$");
    }
    void quietLineIsJudgedByWhatTheImportCanRead() {
        QFETCH(QByteArray, sent);
        QFETCH(QString, state);
        QFETCH(QString, warned);
        QFETCH(QString, keptAs);
        QString shownState;
        const int status = runProgram({
            [&] {
                // Set before the port is opened, so that the shorter quiet time is in force from
                // the first byte.
                tab_->receiver().setQuietTime(400);
                return openPort1();
            },
            [&] {
                // Pieces of 2000 bytes, each waited for before the next is sent: the 50000 bytes
                // of noise go out in 25 of them.
                for (qsizetype at = 0; at < sent.size(); at += 2000) {
                    if (!signSends(sent.sliced(at, std::min<qsizetype>(2000, sent.size() - at)))) {
                        return false;
                    }
                }
                return QTest::qWaitFor([&] { return label("DownloadState").startsWith(state); },
                                       10000);
            },
            [&] {
                // The label goes with the window, so its text is copied while the program is still
                // running.
                shownState = label("DownloadState");
                return true;
            },
        });
        QCOMPARE(status, 0);
        if (warned.isEmpty()) {
            QVERIFY(program_->messenger.messages().isEmpty());
            QVERIFY2(shownState.contains(QStringLiteral("no end mark came from the sign")),
                     qPrintable(shownState));
        } else {
            QCOMPARE(program_->messenger.messages().size(), 1);
            const Message warning = program_->messenger.messages().first();
            QCOMPARE(warning.title, QStringLiteral("Download Not Complete"));
            QCOMPARE(warning.icon, MessageIcon::Warning);
            QVERIFY2(warning.text.contains(warned), qPrintable(warning.text));
            // The operator reads the same reason in the message box and in the state line.
            QVERIFY2(shownState.contains(warned), qPrintable(shownState));
        }
        QStringList files = listRawFiles(program_->folder.path());
        // With the file that init() put there taken out, exactly one may remain: what the line
        // brought is kept once, and not under two names.
        QVERIFY(files.removeOne(QStringLiteral("saved.svy")));
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(keptAs).match(files.first()).hasMatch(),
                 qPrintable(files.first()));
        QCOMPARE(testing::bytesOf(program_->folder.filePath(files.first())), sent + "\r\n");
    }

    // A recovery file with no header mark (the end of a stream, noise) is
    // kept under a dated name and reported, never offered as a survey named
    // from record digits.
    void recoveredBytesWithoutHeaderMarkAreNoSurvey() {
        const QByteArray survey = fixture("survey_small.svy");
        // Begins at a record in the middle of the survey, so the header and its asterisk are left
        // out. The next line makes sure of that, since with a mark in it the bytes could be named
        // as a survey.
        const QByteArray tail = survey.sliced(survey.indexOf("260,+,"));
        QVERIFY(!tail.contains('*'));
        QVERIFY(testing::writeBytes(recoveryFilePath(program_->folder.path()), tail));
        // Starts as true, so the check that the finish panel stayed hidden depends on the step
        // having run.
        bool finishShown = true;
        const int status = runProgram({[&] {
            finishShown = child<QWidget>("FinishPanel")->isVisible();
            return true;
        }});
        QCOMPARE(status, 0);
        QCOMPARE(program_->messenger.messages().size(), 1);
        const Message report = program_->messenger.messages().first();
        QCOMPARE(report.title, QStringLiteral("Recovered Download"));
        // A plain report with just an OK button, because without a header there is no survey to
        // offer.
        QCOMPARE(report.buttons, MessageButtons::Ok);
        QVERIFY2(report.text.contains(QStringLiteral("not offered as a survey")),
                 qPrintable(report.text));
        QVERIFY(!finishShown);
        const QStringList files = listRawFiles(program_->folder.path());
        QCOMPARE(files.size(), 2);
        // The list comes in the order of the names, and "recovered-" sorts ahead of "saved.svy".
        const QString kept = files.first();
        QVERIFY2(QRegularExpression(QStringLiteral("^recovered-\\d{8}-\\d{6}\\.svy$"))
                     .match(kept)
                     .hasMatch(),
                 qPrintable(kept));
        QVERIFY2(report.text.contains(kept), qPrintable(report.text));
        QCOMPARE(testing::bytesOf(program_->folder.filePath(kept)), tail + "\r\n");
        QVERIFY(!QFile::exists(recoveryFilePath(program_->folder.path())));
        QVERIFY(program_->app->shared().downloadText.isEmpty());
    }

  private:
    template <typename T>
    T* child(const QString& name) const {
        // A missing control ends the whole test program through qFatal(), so callers can use the
        // result without a null check. The type counts as well: a control of that name but of
        // another class is not found.
        T* found = main_->findChild<T*>(name);
        if (found == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    template <typename T>
    T* child(const char* name) const {
        return child<T>(QString::fromLatin1(name));
    }
    template <typename T>
    T* inDialog(const char* name) const {
        // The dialog's controls are looked up below the dialog itself, because names such as
        // "File" and "FileName" are its own.
        T* found = tab_->rawFileDialog()->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no dialog control %s", name);
        }
        return found;
    }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    // Some header fields are labels and others line edits, and the tests need not know which. The
    // name has to belong to one of these two kinds.
    QString shown(const char* name) const {
        const QWidget* w = child<QWidget>(name);
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            return l->text();
        }
        return qobject_cast<const QLineEdit*>(w)->text();
    }
    // isVisible() also asks that everything around the panel is showing, so a panel inside a
    // hidden one does not count, and with the main window closed the list is empty.
    QStringList shownPanels() const {
        QStringList names;
        for (const QString& name : kPanels) {
            if (child<QWidget>(name)->isVisible()) {
                names << name;
            }
        }
        return names;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // Starts the program afresh, as the operator does, and runs its event
    // loop with the steps done one per turn of it; the program ends after
    // the last. Its exit status.
    int runProgram(const QList<testing::Step>& steps) {
        program_->start(ports_);
        // The window belongs to the new run, so main_ and tab_ are set in the first step, inside
        // that run, before any of the caller's steps uses them.
        QList<testing::Step> all = {[this] {
            main_ = program_->app->mainWindow();
            tab_ = main_->importTab();
            return true;
        }};
        all << steps << [this] {
            program_->app->endProgram();
            return true;
        };
        // Made before run() is entered, because run() returns only when the program has ended, and
        // kept as a named local so that it lives until then.
        const testing::Operator operatorAtWork(all);
        return program_->app->run();
    }
    bool openPort1() {
        child<QRadioButton>("CommPort1")->setChecked(true);
        return testing::clickIn(main_, "CommOK");
    }
    // The sign sends; true once the download has taken it.
    bool signSends(const QByteArray& bytes) {
        // Returns a bool where send() uses the test macros: those return from a function without a
        // value, which the steps, needing a result, cannot do.
        return sign_->write(bytes) == bytes.size() && QTest::qWaitFor([&] {
                   return program_->app->shared().downloadText.endsWith(bytes);
               });
    }
    // Plays the sign: the bytes go down the line and are waited for.
    void send(const QByteArray& bytes) {
        // The waiting macro runs the event loop, which is what lets the program read the line at
        // all. A failure in here returns just from this function; the calling test goes on with
        // the failure recorded.
        QCOMPARE(sign_->write(bytes), bytes.size());
        QTRY_VERIFY(program_->app->shared().downloadText.endsWith(bytes));
    }
    void saveAs(const QString& name) {
        click("SaveLog2");
        // The click comes back with the dialog still open, so the dialog runs no loop of its own
        // and the test can work it directly. The main window is locked in the meantime by being
        // disabled.
        QVERIFY(tab_->rawFileDialog()->isVisible());
        QVERIFY(!main_->isEnabled());
        inDialog<QLineEdit>("FileName")->setText(name);
        QTest::mouseClick(inDialog<QPushButton>("File"), Qt::LeftButton);
        QVERIFY(!tab_->rawFileDialog()->isVisible());
    }
    // Wants the full file name with its ending, as it stands in the list, where saveAs() takes the
    // name without it.
    void loadFile(const QString& name) {
        click("LoadLog");
        QVERIFY(!main_->isEnabled());
        auto* files = inDialog<QListWidget>("File1");
        const QList<QListWidgetItem*> entries = files->findItems(name, Qt::MatchExactly);
        QCOMPARE(entries.size(), 1);
        // A list takes its mouse clicks on the viewport, and visualItemRect() is given in the
        // viewport's coordinates, so this picks the entry as the operator's click would.
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                          files->visualItemRect(entries.first()).center());
        QTest::mouseClick(inDialog<QPushButton>("File"), Qt::LeftButton);
        QVERIFY(!tab_->rawFileDialog()->isVisible());
    }
    void run(const QString& step) {
        if (step == "ok" || step == "ok2") {
            child<QRadioButton>(step == "ok" ? "CommPort1" : "CommPort2")->setChecked(true);
            click("CommOK");
        } else if (step == "send") {
            send(fixture("survey_example.svy"));
        } else if (step == "noise") {
            send("xyz");
        } else if (step == "process") {
            click("ProcessDownload");
        } else if (step == "unheard") {
            // The sign sends while no download is open.
            const QByteArray before = program_->app->shared().downloadText;
            const QString counter = label("BlockText");
            QCOMPARE(sign_->write("xyz"), qint64(3));
            QTest::qWait(300);  // let the pair carry it across
            QCOMPARE(program_->app->shared().downloadText, before);
            QCOMPARE(label("BlockText"), counter);
        } else if (step == "reset") {
            click("Command1");
        } else if (step == "abandon") {
            program_->messenger.answerNext(MessageAnswer::Yes);
            click("Command1");
        } else if (step == "another") {
            click("DownloadAnother");
        } else if (step == "modify") {
            click("Modify");
        } else if (step == "load") {
            loadFile(QStringLiteral("saved.svy"));
        } else if (step == "save") {
            saveAs(QStringLiteral("kept"));
        } else {
            // A misspelt step in a data row stops the test program at once, rather than passing as
            // a step that did nothing.
            qFatal("no step %s", qPrintable(step));
        }
    }
    // Fills in the operator's fields, picks the trailer letter and presses
    // "Process This Radar Data to The Database>>"; the batch number shown.
    QString importAs(const QString& trailerLetter) {
        // Whatever was said before is dropped, so lastText() read after this call belongs to this
        // import.
        program_->messenger.clear();
        child<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Street"));
        child<QComboBox>("Input_Direction")->setCurrentText(QStringLiteral("South East"));
        child<QComboBox>("Input_Zone")->setCurrentText(QStringLiteral("School"));
        auto* trailer = child<QComboBox>("Trailer_code");
        trailer->setFocus();
        // Moves by the Down key, as the operator would: from A, asking for C takes two presses and
        // asking for A none. The loop goes forward only, so a letter ahead of the one showing is
        // not reached, and the index bound ends it at the 26th entry.
        while (trailer->currentText() < trailerLetter && trailer->currentIndex() < 25) {
            QTest::keyClick(trailer, Qt::Key_Down);
        }
        click("Process");
        return shown("Input_Batch_Number");
    }
    // The survey's vehicles and its statistics, without its batch number.
    QStringList survey(const QString& batch) const {
        QStringList rows;
        Database db = Database::open(program_->folder.databasePath());
        // The vehicles come by rowid, in the order they were stored, so two imports can be
        // compared row by row. A batch that is not there gives an empty list, so callers check the
        // number of records added first.
        for (const char* sql : {"SELECT * FROM Veh_Data WHERE Batch_Number = ?1 ORDER BY rowid",
                                "SELECT * FROM Summary WHERE Batch_Number = ?1"}) {
            Statement q(db, QString::fromLatin1(sql));
            q.bind(1, batch);
            while (q.step()) {
                QStringList values;
                for (int i = 0; i < q.columnCount(); ++i) {
                    // The batch number is the one value meant to differ between two imports of a
                    // survey. Leaving it out by name, with SELECT * for the rest, brings any
                    // column added later into the comparison by itself.
                    if (q.columnName(i) != QLatin1String("Batch_Number")) {
                        values << q.columnName(i) + '=' + q.text(i);
                    }
                }
                rows << values.join(u',');
            }
        }
        return rows;
    }
    // Gives the first row of the result as text, or an empty list if there is none. The statement
    // has to have a ?1, which is bound to the batch number.
    QStringList row(const char* sql, const QString& batch) const {
        Database db = Database::open(program_->folder.databasePath());
        Statement q(db, QString::fromLatin1(sql));
        q.bind(1, batch);
        QStringList values;
        if (q.step()) {
            for (int i = 0; i < q.columnCount(); ++i) {
                values << q.text(i);
            }
        }
        return values;
    }

    std::unique_ptr<PtyPair> pty_;
    // Kept after init() because runProgram() starts the program again with the same ports.
    PortMap ports_;
    std::unique_ptr<testing::RunningProgram> program_;
    std::unique_ptr<QFile> sign_;
    // Both point into the running program, which owns them, and have to be set again whenever the
    // program is started anew.
    MainWindow* main_ = nullptr;
    ImportTab* tab_ = nullptr;
};

QTEST_MAIN(ImportTabDownloadTest)
#include "test_import_tab_download.moc"
