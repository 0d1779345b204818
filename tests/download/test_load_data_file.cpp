// The raw-file dialog driven by its controls: captions by mode, loading,
// saving with its extension and replace rules, deleting with its question.
#include "download/raw_file_dialog.h"
#include "file_bytes.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

// Creates the file or empties an existing one, and the bytes reach the disk when `file` is
// destroyed at the end. QVERIFY only returns from this helper: a failed open marks the test as
// failed, but the calling test runs on.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A dialog over an application folder, with a stand-in main window.
struct Bench {
    // Members are built in this order and destroyed in reverse. The dialog takes the folder's
    // path, the shared values, the messenger and the main window, so it has to stay the last
    // member.
    QTemporaryDir folder;
    SharedValues shared;
    RecordingMessenger messenger;
    QWidget mainWindow;
    RawFileDialog dialog{shared, messenger, folder.path(), &mainWindow};

    // Looks a control up by its object name, so the names used here are a contract with the
    // dialog. A renamed control or another widget type gives a null pointer, which the tests use
    // without checking.
    template <typename T>
    T* control(const char* name) {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* fileName() { return control<QLineEdit>("FileName"); }
    QPushButton* file() { return control<QPushButton>("File"); }
    QPushButton* deleteFile() { return control<QPushButton>("DeleteFile"); }
    QListWidget* list() { return control<QListWidget>("File1"); }
    QString path(const QString& name) const { return folder.filePath(name); }

    // Clicks as a user would, on the middle of the entry's row. The click goes to the viewport
    // because that is the widget in a list view that receives mouse events, and visualItemRect()
    // is in its coordinates. The exact match takes a name such as "*?[a].svy" literally, not as a
    // pattern.
    void clickEntry(const QString& name) {
        const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(found.first()).center());
    }
    // Opens the dialog for saving, fills in the name and presses the button. The save has run by
    // the time the click returns, so the text to save and the answer to a possible question must
    // be set before this call. Checking the outcome is left to the caller.
    void saveAs(const QString& typed) {
        dialog.openFor(RawFileDialog::Mode::Save);
        fileName()->setText(typed);
        QTest::mouseClick(file(), Qt::LeftButton);
    }
};

}  // namespace

// Each test builds its own dialog, folder and messenger, so no test depends on what another left
// behind. A function ending in _data supplies the rows for the test of the same name, and its
// column names must match the QFETCH names there.
class LoadDataFileTest : public QObject {
    Q_OBJECT

  private slots:
    void captionsFollowTheMode_data() {
        QTest::addColumn<RawFileDialog::Mode>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("listEnabled");
        QTest::newRow("load") << RawFileDialog::Mode::Load << "Load Radar Data File"
                              << "Load File"
                              << "Click on desired file to load" << true;
        QTest::newRow("save") << RawFileDialog::Mode::Save << "Save Radar Data File"
                              << "Save File"
                              << "Type <filename> to save file" << false;
    }
    void captionsFollowTheMode() {
        QFETCH(RawFileDialog::Mode, mode);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(QString, prompt);
        QFETCH(bool, listEnabled);
        Bench b;
        // One file in the folder, so that the entry count below shows the list is filled in both
        // modes, even when saving leaves it disabled.
        write(b.path("june3.svy"), "x");
        b.dialog.openFor(mode);

        QVERIFY(b.dialog.isVisible());
        // The main window is disabled for as long as the dialog is up; the end of this test checks
        // that closing gives it back.
        QVERIFY(!b.mainWindow.isEnabled());
        QCOMPARE(b.dialog.windowTitle(), title);
        QCOMPARE(b.file()->text(), caption);
        QCOMPARE(b.control<QLabel>("Prompt")->text(), prompt);
        QCOMPARE(b.list()->isEnabled(), listEnabled);
        QCOMPARE(b.list()->count(), 1);
        QCOMPARE(b.control<QLabel>("Label1")->text(), QStringLiteral("Path:"));
        QCOMPARE(b.control<QLabel>("Label6")->text(), QStringLiteral("File Type: *.svy"));
        QVERIFY(b.control<QLabel>("Label3")->text().isEmpty());
        QCOMPARE(b.control<QPushButton>("Cancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(b.deleteFile()->text(), QStringLiteral("Delete File"));
        // Deleting needs a clicked entry first, so the button starts out disabled in both modes.
        QVERIFY(!b.deleteFile()->isEnabled());
        QVERIFY(b.fileName()->text().isEmpty());
        QCOMPARE(b.dialog.palette().color(QPalette::Window), QColor(191, 183, 160));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(b.dialog.minimumSize(), b.dialog.maximumSize());
        QVERIFY(!(b.dialog.windowFlags() & Qt::WindowCloseButtonHint));

        // Cancel and Escape both close it and give the main window back.
        QTest::mouseClick(b.control<QPushButton>("Cancel"), Qt::LeftButton);
        QVERIFY(!b.dialog.isVisible());
        QVERIFY(b.mainWindow.isEnabled());
        // The same dialog object is opened a second time, so closing it must leave it usable.
        b.dialog.openFor(mode);
        QTest::keyClick(&b.dialog, Qt::Key_Escape);
        QVERIFY(!b.dialog.isVisible());
        QVERIFY(b.mainWindow.isEnabled());
    }

    void clickingAnEntryNamesItAndAllowsDeleting() {
        Bench b;
        write(b.path("june3.svy"), "x");
        b.dialog.openFor(RawFileDialog::Mode::Load);
        b.clickEntry("june3.svy");
        QCOMPARE(b.fileName()->text(), QStringLiteral("june3.svy"));
        // The path label is empty until an entry is clicked; then it shows the folder in the
        // platform's notation with a separator at its end.
        QCOMPARE(b.control<QLabel>("Label3")->text(),
                 QDir::toNativeSeparators(b.folder.path()) + QDir::separator());
        QVERIFY(b.deleteFile()->isEnabled());
    }

    void loadFillsTheDownloadAndHandsOverTheHeader() {
        Bench b;
        const QByteArray raw = testing::bytesOf(VIMBEL_FIXTURES "/survey_small.svy");
        write(b.path("june3.svy"), raw);
        // The spy records only what is emitted after it is made, so it has to exist before the
        // button is clicked.
        QSignalSpy loaded(&b.dialog, &RawFileDialog::downloadLoaded);
        b.dialog.openFor(RawFileDialog::Mode::Load);
        b.clickEntry("june3.svy");
        QTest::mouseClick(b.file(), Qt::LeftButton);

        QCOMPARE(loaded.size(), 1);
        const auto header = loaded.first().first().value<SignHeader>();
        QCOMPARE(header.batchDate(), QStringLiteral("062103"));
        QCOMPARE(header.startTime(), QStringLiteral("14:05"));
        // The file without the CR LF its save added is the download as the
        // sign sent it; the header mark stands in its last 200 characters, so
        // two directions become "*".
        QCOMPARE(b.shared.receivedText + "\r\n", raw);
        // Marking overwrites characters in place, so the marked text is as long as the received
        // one. Only downloadText carries the marks; receivedText stays as it was read.
        QCOMPARE(b.shared.downloadText.size(), b.shared.receivedText.size());
        QCOMPARE(b.shared.downloadText.count('*'), raw.count('*') + 2);
        QVERIFY(!b.dialog.isVisible());
        QVERIFY(b.mainWindow.isEnabled());
        QVERIFY(b.messenger.messages().isEmpty());
    }

    void loadThatCannotGoOnChangesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("no name") << ""
                                 << "You must first select a file to load."
                                 << "Error";
        QTest::newRow("no such file") << "july4.svy"
                                      << "Radar text file does not exist, you must create one first"
                                      << "";
    }
    void loadThatCannotGoOnChangesNothing() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, title);
        Bench b;
        // A value that is not empty, so that a failed load which cleared or replaced the text
        // would show.
        b.shared.downloadText = "a download not yet saved";
        QSignalSpy loaded(&b.dialog, &RawFileDialog::downloadLoaded);
        b.dialog.openFor(RawFileDialog::Mode::Load);
        // The name is typed, not clicked, because neither an empty name nor a missing file has an
        // entry in the list.
        b.fileName()->setText(typed);
        QTest::mouseClick(b.file(), Qt::LeftButton);

        QCOMPARE(b.messenger.texts(), QStringList{message});
        QCOMPARE(b.messenger.messages().first().title, title);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(b.shared.downloadText, QByteArray("a download not yet saved"));
        // After the message the dialog stays open and the main window stays disabled, so another
        // name can be tried at once.
        QVERIFY(b.dialog.isVisible());
        QVERIFY(!b.mainWindow.isEnabled());
    }

    void saveAddsTheExtensionAndAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QByteArray>("expected");
        // Saving adds CR LF to the received text: the 9 characters "5,+,030,*" become an 11-byte
        // file.
        const QByteArray written = "5,+,030,*\r\n";
        QTest::newRow("plain name") << "june3"
                                    << "june3.svy" << false << MessageAnswer::Yes << written;
        // The check for an extension when saving respects case: "JUNE3.SVY" does not count as
        // ending in ".svy", so a second extension is added.
        QTest::newRow("upper case extension")
            << "JUNE3.SVY"
            << "JUNE3.SVY.svy" << false << MessageAnswer::Yes << written;
        QTest::newRow("replace: yes") << "june3.svy"
                                      << "june3.svy" << true << MessageAnswer::Yes << written;
        // With No the old content has to survive untouched, which is why the expected bytes are
        // "old" and not the new text.
        QTest::newRow("replace: no")
            << "june3.svy"
            << "june3.svy" << true << MessageAnswer::No << QByteArray("old");
    }
    void saveAddsTheExtensionAndAsksBeforeReplacing() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(bool, existing);
        QFETCH(MessageAnswer, answer);
        QFETCH(QByteArray, expected);
        Bench b;
        if (existing) {
            write(b.path(saved), "old");
        }
        b.shared.receivedText = "5,+,030,*";
        b.shared.downloadText = "5,+,030,*";
        // The answer is queued for every row, but a new file raises no question; there the check
        // for an empty message list shows that it was not needed.
        b.messenger.answerNext(answer);
        b.saveAs(typed);

        QCOMPARE(testing::bytesOf(b.path(saved)), expected);
        // Hidden files are listed too, so a work file left behind by the save would fail the test
        // as well.
        QCOMPARE(QDir(b.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
        // The field shows the completed name after the click, also when the replacement was
        // declined: "june3" has become "june3.svy".
        QCOMPARE(b.fileName()->text(), saved);
        if (existing) {
            QCOMPARE(b.messenger.messages().size(), 1);
            const Message& asked = b.messenger.messages().first();
            QCOMPARE(asked.text,
                     QStringLiteral("This file already exists!\r\nDo you want to replace it?"));
            QCOMPARE(asked.title, QStringLiteral("File Error"));
            QCOMPARE(asked.icon, MessageIcon::Warning);
            QCOMPARE(asked.buttons, MessageButtons::YesNo);
        } else {
            QVERIFY(b.messenger.messages().isEmpty());
        }
        // Only a finished save closes the dialog and frees the main window. After No it stays
        // open, ready for a different name.
        const bool done = answer == MessageAnswer::Yes;
        QCOMPARE(b.dialog.isVisible(), !done);
        QCOMPARE(b.mainWindow.isEnabled(), done);
    }

    // A file with nothing before its extension would be hidden: the list
    // could never show it, so it could neither be loaded nor deleted.
    void saveWithoutANameIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("the extension alone") << ".svy";
    }
    void saveWithoutANameIsRefused() {
        QFETCH(QString, typed);
        Bench b;
        b.shared.receivedText = "5,+,030,*";
        b.saveAs(typed);
        QCOMPARE(b.messenger.texts(),
                 QStringList{QStringLiteral("You must first type a name for the file to save.")});
        QCOMPARE(b.messenger.messages().first().title, QStringLiteral("Error"));
        // The hidden filter matters here: on Unix a file named ".svy" is hidden, and a plain
        // listing would miss it.
        QVERIFY(QDir(b.folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(b.dialog.isVisible());
        QVERIFY(!b.mainWindow.isEnabled());
    }

    // Every file the program writes, and a hidden ".svy" an earlier version
    // wrote, is listed, loads and can be deleted from the list.
    void oddNamesAreListedLoadedAndDeleted_data() {
        // The row with nothing typed stands for a file named ".svy". Saving refuses that name, so
        // the test has to write the file itself.
        QTest::addColumn<QString>("typed");  // empty: written before, not saved here
        QTest::addColumn<QString>("file");
        QTest::newRow("hidden, from earlier") << ""
                                              << ".svy";
        QTest::newRow("leading dot") << ".june3"
                                     << ".june3.svy";
        // Blanks around a name are kept, not trimmed: the one after the 3 ends up in front of the
        // extension.
        QTest::newRow("blanks") << " elm street 3 "
                                << " elm street 3 .svy";
        QTest::newRow("not ASCII") << QStringLiteral("Stra\u00DFe N\u00BA5 \u2013 \u00BD")
                                   << QStringLiteral("Stra\u00DFe N\u00BA5 \u2013 \u00BD.svy");
        // The longest the file system takes: 255 bytes with the extension.
        QTest::newRow("long") << QString(251, u'x') << QString(251, u'x') + ".svy";
        // Characters that are wildcards in a file pattern must be taken as plain text when saving,
        // listing, loading and deleting.
        QTest::newRow("wildcards") << "*?[a]"
                                   << "*?[a].svy";
    }
    void oddNamesAreListedLoadedAndDeleted() {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        const QByteArray raw = testing::bytesOf(VIMBEL_FIXTURES "/survey_small.svy");
        Bench b;
        // A second file, so that the counts show the list holds both and that deleting removes
        // just the one chosen: 2 entries before, 1 after.
        write(b.path("other.svy"), "x");
        if (typed.isEmpty()) {
            write(b.path(file), raw);
        } else {
            // Drops the CR LF at the end of the fixture, since saving adds it again; the saved
            // file must then equal the fixture byte for byte.
            b.shared.receivedText = raw.chopped(2);
            b.saveAs(typed);
            QVERIFY(b.messenger.messages().isEmpty());
            QCOMPARE(testing::bytesOf(b.path(file)), raw);
        }
        // Clears what the save left behind, so the text compared after loading can only have come
        // from the file.
        b.shared = SharedValues{};

        b.dialog.openFor(RawFileDialog::Mode::Load);
        QCOMPARE(b.list()->count(), 2);
        b.clickEntry(file);
        QTest::mouseClick(b.file(), Qt::LeftButton);
        QVERIFY(b.messenger.messages().isEmpty());
        QCOMPARE(b.shared.receivedText + "\r\n", raw);

        // The successful load closed the dialog, so it is opened again for the delete.
        b.dialog.openFor(RawFileDialog::Mode::Load);
        b.clickEntry(file);
        b.messenger.answerNext(MessageAnswer::Ok);
        QTest::mouseClick(b.deleteFile(), Qt::LeftButton);
        QVERIFY(!QFile::exists(b.path(file)));
        QCOMPARE(b.list()->count(), 1);
    }

    void saveUnderAForeignPathIsRefused() {
        Bench b;
        b.shared.receivedText = "5,+,030,*";
        b.saveAs("../june3");
        QCOMPARE(b.messenger.messages().size(), 1);
        // The message names "../june3.svy", not the typed "../june3": the extension is already
        // added when the path is refused.
        QVERIFY(b.messenger.lastText().contains(QStringLiteral("../june3.svy")));
        QVERIFY(!QFile::exists(b.path("../june3.svy")));
        QVERIFY(b.dialog.isVisible());
    }

    // A loaded download saved again is the same file, and loads to the
    // same marked text: the end is marked once, not at every load.
    void savingALoadedDownloadKeepsIt() {
        Bench b;
        const QByteArray raw = testing::bytesOf(VIMBEL_FIXTURES "/survey_small.svy");
        write(b.path("june3.svy"), raw);
        QByteArray marked;
        // Each pass loads the file the pass before it saved: june3 gives june4, june4 gives june5
        // and june5 gives june6.
        for (const char* name : {"june3.svy", "june4.svy", "june5.svy"}) {
            b.dialog.openFor(RawFileDialog::Mode::Load);
            b.fileName()->setText(QString::fromLatin1(name));
            QTest::mouseClick(b.file(), Qt::LeftButton);
            // The first load sets the reference; the later loads must arrive at the same marked
            // text.
            if (marked.isEmpty()) {
                marked = b.shared.downloadText;
            }
            QCOMPARE(b.shared.downloadText, marked);
            // Takes the digit out of the name and adds one: for "june3.svy", name[4] is '3',
            // giving 4 and the typed name "june4". The save adds the extension.
            b.saveAs(QStringLiteral("june%1").arg(name[4] - '0' + 1));
        }
        // june3.svy is the source, so only the three saved copies are compared. Had a save written
        // the marked text instead of the received one, they would differ from the fixture.
        for (const char* name : {"june4.svy", "june5.svy", "june6.svy"}) {
            QCOMPARE(testing::bytesOf(b.path(QString::fromLatin1(name))), raw);
        }
        // Every save goes to a new name, so no replace question may appear either.
        QVERIFY(b.messenger.messages().isEmpty());
    }

    // What an operator meets: a download saved over new1.svy on a full
    // disk, answering Yes to the replace question.
    void saveOnAFullDiskSaysSoAndKeepsTheOldFile() {
        testing::SmallDisk disk(64);
        // Where such a disk cannot be set up, the test is skipped with the reason, not failed.
        if (!disk.ready()) {
            QSKIP(qPrintable(disk.why()));
        }
        QByteArray old;
        // Lines of 9 bytes are added until the text has 672 of them, or 6048 bytes; the cut to
        // 6045 then removes the last three, so the old file ends in the middle of a line.
        while (old.size() < 6045) {
            old += "5,+,030\r\n";
        }
        old.truncate(6045);
        write(disk.filePath("new1.svy"), old);
        // The disk is filled only now, after the old file has found its place on it.
        QVERIFY(disk.fill());
        SharedValues shared;
        shared.receivedText = old + "7,-,041";
        RecordingMessenger messenger;
        QWidget mainWindow;
        // Built by hand because Bench always works in a temporary folder of its own, while this
        // dialog has to work on the small disk.
        RawFileDialog dialog(shared, messenger, disk.path(), &mainWindow);
        dialog.openFor(RawFileDialog::Mode::Save);
        dialog.findChild<QLineEdit*>("FileName")->setText("new1");
        messenger.answerNext(MessageAnswer::Yes);
        QTest::mouseClick(dialog.findChild<QPushButton*>("File"), Qt::LeftButton);

        // Two messages in order: the question whether to replace, then the error about the failed
        // write.
        QCOMPARE(messenger.messages().size(), 2);
        QCOMPARE(messenger.messages().last().title, QStringLiteral("Error"));
        QVERIFY2(messenger.lastText().contains("new1.svy") &&
                     messenger.lastText().contains("No space left on device"),
                 qPrintable(messenger.lastText()));
        // The old file must be whole after the failure, so a save may not empty or overwrite it
        // before the new content is completely written.
        QCOMPARE(testing::bytesOf(disk.filePath("new1.svy")), old);
        QVERIFY(dialog.isVisible());
        QVERIFY(!mainWindow.isEnabled());
    }

    // "Delete File" after a click on an entry and a name typed over it:
    // only a raw data file is deleted, never the database or the program.
    void deleteRefusesAllButRawDataFiles_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleted");
        // Only the end of the name counts: "x.svy.mdb" holds ".svy" in the middle and is still
        // refused.
        for (const char* name :
             {"vimbel.mdb", "vimbel.bak", "vimbel.emp", "vimbel", "VIMBEL.MDB", "x.svy.mdb"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        }
        // The refusal quotes the typed name. Were the name itself taken as a template, its %1 and
        // %2 could be replaced, and the check for the typed text in the message would fail.
        QTest::newRow("a name holding %1") << "r%1x%2.mdb" << false;
        // Deleting accepts the extension in upper case, unlike saving, which would add another
        // ".svy" to this name.
        QTest::newRow("survey.SVY") << "survey.SVY" << true;
#ifdef Q_OS_UNIX
        // The name looks like a raw data file but leads to the database, so the name alone does
        // not decide.
        QTest::newRow("a.svy, a link to vimbel.mdb") << "a.svy" << false;
#endif
    }
    void deleteRefusesAllButRawDataFiles() {
        QFETCH(QString, typed);
        QFETCH(bool, deleted);
        Bench b;
        const QByteArray kept = "SQLite format 3";
        write(b.path("vimbel.mdb"), kept);
        write(b.path("june3.svy"), "x");
        if (typed == "a.svy") {
            QVERIFY(QFile::link(b.path("vimbel.mdb"), b.path(typed)));
        } else if (typed != "vimbel.mdb") {
            write(b.path(typed), kept);
        }
        b.dialog.openFor(RawFileDialog::Mode::Load);
        // The click is needed to enable "Delete File"; the name typed over it afterwards is the
        // one the delete must go by.
        b.clickEntry("june3.svy");
        b.fileName()->setText(typed);
        b.messenger.answerNext(MessageAnswer::Ok);
        QTest::mouseClick(b.deleteFile(), Qt::LeftButton);

        // QFileInfo follows links, so for "a.svy" this holds only while both the link and the
        // database behind it exist.
        QCOMPARE(QFileInfo(b.path(typed)).exists(), !deleted);
        QCOMPARE(testing::bytesOf(b.path("vimbel.mdb")), kept);
        // The clicked entry must survive in every row: a delete that used the list's selection
        // instead of the typed name would remove it.
        QVERIFY(QFile::exists(b.path("june3.svy")));
        // One message in either case: the question for a raw data file, or the error alone for the
        // rest. The queued OK therefore cannot talk the dialog into a refused delete.
        QCOMPARE(b.messenger.messages().size(), 1);
        if (deleted) {
            QCOMPARE(b.messenger.messages().first().title, QStringLiteral("delete file"));
        } else {
            QCOMPARE(b.messenger.messages().first().title, QStringLiteral("Error"));
            QVERIFY2(b.messenger.lastText().contains(typed), qPrintable(b.messenger.lastText()));
            QCOMPARE(b.fileName()->text(), typed);
        }
        QVERIFY(b.dialog.isVisible());
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("OK") << MessageAnswer::Ok << true;
        QTest::newRow("Cancel") << MessageAnswer::Cancel << false;
    }
    void deleteAsksFirst() {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, deleted);
        Bench b;
        write(b.path("june3.svy"), "x");
        write(b.path("july4.svy"), "x");
        b.dialog.openFor(RawFileDialog::Mode::Load);
        b.clickEntry("june3.svy");
        b.messenger.answerNext(answer);
        QTest::mouseClick(b.deleteFile(), Qt::LeftButton);

        QCOMPARE(b.messenger.messages().size(), 1);
        const Message& asked = b.messenger.messages().first();
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to delete -\r\njune3.svy"));
        QCOMPARE(asked.title, QStringLiteral("delete file"));
        QCOMPARE(asked.icon, MessageIcon::Question);
        QCOMPARE(asked.buttons, MessageButtons::OkCancel);
        QCOMPARE(QFile::exists(b.path("june3.svy")), !deleted);
        QCOMPARE(b.list()->count(), deleted ? 1 : 2);
        // A completed delete clears the name field, as the file is gone; Cancel keeps the name.
        QCOMPARE(b.fileName()->text().isEmpty(), deleted);
        // A completed delete enables the main window although the dialog stays open; after Cancel
        // it remains disabled.
        QCOMPARE(b.mainWindow.isEnabled(), deleted);
        QVERIFY(b.dialog.isVisible());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need; the main for tests
// without a GUI would not do.
QTEST_MAIN(LoadDataFileTest)
#include "test_load_data_file.moc"
