// A saved download opened from a folder of its own (a stick, a mail's
// attachments) rather than the application's folder: by the desktop's file
// dialog, Ctrl+O, a drop on the main window, the recent list and the command
// line of the real program. Each shows the survey the raw-file dialog shows
// for the same file, writes nothing beside it, and a bad file is refused
// with nothing on show lost.
#include "bad_downloads.h"
#include "download/raw_file_dialog.h"
#include "download/raw_files.h"
#include "download/recent_downloads.h"
#include "operator_steps.h"
#include "running_program.h"
#include "ui/application.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"
#include "window_base/file_chooser.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

// A folder as a stick or a mail program names one.
QString strangeFolderTemplate() {
    return QDir::tempPath() + QStringLiteral("/USB Stick \u00fc \u00c4rger-XXXXXX");
}

// What the import tab shows of a download: the finish panel's fields, the
// terminal box, the download as received and as marked.
QMap<QString, QString> shownDownload(VimbelApplication& app) {
    QMap<QString, QString> shown;
    MainWindow* main = app.mainWindow();
    const auto fields = main->importTab()->finishPanel()->findChildren<QWidget*>();
    for (const QWidget* field : fields) {
        if (field->objectName().startsWith(QLatin1String("Input_"))) {
            shown[field->objectName()] = field->property("text").toString();
        }
    }
    shown[QStringLiteral("txtTerm")] =
        main->findChild<QPlainTextEdit*>(QStringLiteral("txtTerm"))->toPlainText();
    const SharedValues& shared = app.shared();
    shown[QStringLiteral("received")] = QString::fromLatin1(shared.receivedText);
    shown[QStringLiteral("download")] = QString::fromLatin1(shared.downloadText);
    return shown;
}

QStringList visiblePanels(const MainWindow* main) {
    QStringList shown;
    for (const char* name : {"CommPanel", "OpenFile", "ProcessPanel", "txtTerm", "FinishPanel",
                             "SaveLog2", "ModifyFrame"}) {
        const auto* w = main->findChild<QWidget*>(QString::fromLatin1(name));
        if (w != nullptr && w->isVisible()) {
            shown << QString::fromLatin1(name);
        }
    }
    return shown;
}

// What a folder holds, names and bytes, to see that nothing was written there.
QMap<QString, QByteArray> folderContents(const QString& folder) {
    QMap<QString, QByteArray> contents;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        // A pipe or a folder is only named: reading a pipe would wait.
        const bool plain = QFileInfo(file).isFile();
        contents[name] = !plain                           ? QByteArray("(not a file)")
                         : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                          : QByteArray("(unreadable)");
    }
    return contents;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A drag of files from a file manager onto the widget, dropped; whether the
// window took it as a copy.
bool dropFiles(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    data.setText(paths.join(u'\n'));
    const QPoint at = target->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// The real windows' program as a process, offscreen, with the probe that
// prints what its finish panel or a message box shows and ends it.
struct ProgramRun {
    int status = -1;
    QMap<QString, QString> shown;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList& arguments, const QString& dataHome, bool probe,
                      const QString& platform = QStringLiteral("offscreen"),
                      const QString& workingFolder = QString()) {
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    if (probe) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VIMBEL_WINDOW_PROBE));
        // A build under AddressSanitizer wants its runtime loaded first.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') +
                                                       QStringLiteral("verify_asan_link_order=0"));
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VIMBEL_APP_DIR "/vimbel"), arguments);
    ProgramRun run;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0) {
            run.shown[line.left(equals)] = line.mid(equals + 1);
        }
    }
    return run;
}

const QStringList kFilters = {QStringLiteral("Survey downloads (*.svy)"),
                              QStringLiteral("All files (*)")};

}  // namespace

class OpenDownloadTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        stick_ = std::make_unique<QTemporaryDir>(strangeFolderTemplate());
        QVERIFY(stick_->isValid());
        chooser_ = RecordingFileChooser();
        program_ = std::make_unique<RunningProgram>();
        program_->app->useFileChooser(chooser_);
    }
    void cleanup() {
        program_.reset();
        stick_.reset();
    }

    // In the program's own run: the raw-file dialog loads the sample from
    // the application's folder, "R E S E T" starts over, and the same file
    // in a folder elsewhere is opened by one of the ways in. The tab then
    // shows what the dialog's load showed, as a load leaves it.
    void opensAsTheRawFileDialogLoads_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("name");
        QTest::newRow("Open Download...") << "button"
                                          << "Main St \u00fc 3.svy";
        QTest::newRow("Ctrl+O") << "Ctrl+O"
                                << "june3.SVY";
        QTest::newRow("dropped on a text box") << "drop"
                                               << "Main St \u00fc 3.svy";
        QTest::newRow("the recent list, a long name") << "recent" << QString(200, u'x') + ".svy";
    }
    void opensAsTheRawFileDialogLoads() {
        QFETCH(QString, way);
        QFETCH(QString, name);
        const QString path = stick_->filePath(name);
        QVERIFY(writeFile(path, fixtureBytes("survey_example.svy")));
        QVERIFY(QFile::copy(QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"),
                            program_->folder.filePath(QStringLiteral("survey_example.svy"))));
        const QMap<QString, QByteArray> stickBefore = folderContents(stick_->path());
        if (way == "recent") {
            RecentDownloads(program_->folder.filePath(QStringLiteral("vimbel.ini"))).add(path);
        }

        MainWindow* main = nullptr;
        QMap<QString, QString> loaded;
        QMap<QString, QString> opened;
        QStringList panels;
        QStringList menu;
        bool dropTaken = false;
        const QList<Step> steps = {
            [&] {
                main = program_->mainWindow();
                return main != nullptr && QTest::qWaitForWindowActive(main);
            },
            [&] { return clickIn(main, "LoadLog"); },
            [&] {
                RawFileDialog* dialog = main->importTab()->rawFileDialog();
                dialog->findChild<QLineEdit*>(QStringLiteral("FileName"))
                    ->setText(QStringLiteral("survey_example.svy"));
                return clickIn(dialog, "File");
            },
            [&] {
                loaded = shownDownload(*program_->app);
                return clickIn(main, "Command1");
            },
            [&] {
                if (way == "button") {
                    chooser_.answerNext(path);
                    return clickIn(main, "OpenDownload");
                }
                if (way == "Ctrl+O") {
                    // The window the raw-file dialog stood over has the keyboard again.
                    main->activateWindow();
                    if (!QTest::qWaitForWindowActive(main)) {
                        return false;
                    }
                    chooser_.answerNext(path);
                    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
                    return true;
                }
                if (way == "drop") {
                    QLineEdit* box =
                        main->findChild<QComboBox*>(QStringLiteral("PortList"))->lineEdit();
                    dropTaken = dropFiles(box, {path});
                    // The box took no text from the drag.
                    dropTaken = dropTaken && box->text().isEmpty();
                    return true;
                }
                // The menu stands in a loop of its own: pressed after this
                // step, so that the next one picks from it.
                QTimer::singleShot(0, main, [&] { clickIn(main, "RecentDownloads"); });
                return true;
            },
            [&] {
                if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    const auto actions = popup->actions();
                    for (const QAction* action : actions) {
                        menu << action->text();
                    }
                    QTest::keyClick(popup, Qt::Key_Down);
                    QTest::keyClick(popup, Qt::Key_Return);
                }
                return true;
            },
            [&] { return true; },
            [&] {
                opened = shownDownload(*program_->app);
                panels = visiblePanels(main);
                program_->app->endProgram();
                return true;
            }};
        const Operator operatorAtWork(steps);
        QCOMPARE(program_->app->run(), 0);

        QVERIFY2(program_->messenger.messages().isEmpty(),
                 qPrintable(program_->messenger.lastText()));
        QCOMPARE(loaded.value("Input_Batch_Number"), QStringLiteral("031403-A"));
        QCOMPARE(opened, loaded);
        QCOMPARE(panels, (QStringList{"OpenFile", "txtTerm", "FinishPanel", "SaveLog2"}));
        QCOMPARE(folderContents(stick_->path()), stickBefore);
        QCOMPARE(listRawFiles(program_->folder.path()), QStringList{"survey_example.svy"});
        QCOMPARE(RecentDownloads(program_->folder.filePath(QStringLiteral("vimbel.ini"))).paths(),
                 QStringList{QFileInfo(path).absoluteFilePath()});
        if (way == "button" || way == "Ctrl+O") {
            QCOMPARE(chooser_.questions().size(), 1);
            QCOMPARE(chooser_.questions().first().title, QStringLiteral("Open Download"));
            QCOMPARE(chooser_.questions().first().folder, QDir::homePath());
            QCOMPARE(chooser_.questions().first().filters, kFilters);
        }
        if (way == "drop") {
            QVERIFY(dropTaken);
        }
        if (way == "recent") {
            QCOMPARE(menu, QStringList{QStringLiteral("&1 %1  (%2)").arg(name, stick_->path())});
        }
    }

    // The last six downloads opened, newest first, each once; a file gone
    // from the disk leaves the list, and the list and the dialog's folder
    // are there at the next start.
    void recentDownloadsAreRemembered() {
        MainWindow* main = program_->showMainWindow(0);
        QStringList paths;
        for (int i = 1; i <= 8; ++i) {
            paths << stick_->filePath(QStringLiteral("survey %1 & more.svy").arg(i));
            QVERIFY(writeFile(paths.last(), fixtureBytes("survey_example.svy")));
            chooser_.answerNext(paths.last());
            QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("OpenDownload")),
                              Qt::LeftButton);
        }
        QVERIFY(program_->messenger.messages().isEmpty());
        QCOMPARE(chooser_.questions().first().folder, QDir::homePath());
        QCOMPARE(chooser_.questions().last().folder, stick_->path());
        QVERIFY(main->importTab()->openDownloadFile(paths[4]));
        const QStringList newestFirst = {paths[4], paths[7], paths[6],
                                         paths[5], paths[3], paths[2]};
        QCOMPARE(main->importTab()->recentDownloads(), newestFirst);

        QVERIFY(QFile::remove(paths[6]));
        program_->start();
        program_->app->useFileChooser(chooser_);
        main = program_->showMainWindow(0);
        const QStringList left = {paths[4], paths[7], paths[5], paths[3], paths[2]};
        QCOMPARE(main->importTab()->recentDownloads(), left);
        QMenu* menu = main->importTab()->recentMenu();
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 5);
        QCOMPARE(menu->actions().first()->text(),
                 QStringLiteral("&1 survey 5 && more.svy  (%1)").arg(stick_->path()));
        chooser_.answerNext(QString());  // cancelled: nothing happens
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("OpenDownload")),
                          Qt::LeftButton);
        QCOMPARE(chooser_.questions().last().folder, stick_->path());
        QVERIFY(!main->importTab()->finishPanel()->isVisible());

        // Gone between the menu's showing and the choice: said, and dropped.
        QVERIFY(QFile::remove(paths[7]));
        menu->actions().at(1)->trigger();
        QTRY_COMPARE(program_->messenger.messages().size(), 1);
        QVERIFY2(program_->messenger.lastText().contains(QStringLiteral("does not exist")),
                 qPrintable(program_->messenger.lastText()));
        QCOMPARE(main->importTab()->recentDownloads(),
                 (QStringList{paths[4], paths[5], paths[3], paths[2]}));

        // A fresh folder has none.
        program_ = std::make_unique<RunningProgram>();
        menu = program_->showMainWindow(0)->importTab()->recentMenu();
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("No recent downloads"));
        QVERIFY(!menu->actions().first()->isEnabled());
    }

    // A file that cannot be a download is refused with a message naming it:
    // the download on show, the fields typed, the recent list and the file's
    // folder stay as they were.
    void badFileIsRefusedAndNothingIsLost_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("no such file") << "missing"
                                      << "does not exist";
        QTest::newRow("a name longer than the disk allows") << "long"
                                                            << "does not exist";
        QTest::newRow("a folder") << "folder"
                                  << "is a folder, not a download";
        QTest::newRow("a pipe") << "pipe"
                                << "is not a file that can hold a download";
        QTest::newRow("empty") << "empty"
                               << "is not a survey download";
        QTest::newRow("a letter") << "text"
                                  << "is not a survey download";
        QTest::newRow("binary noise") << "noise"
                                      << "is not a survey download";
        QTest::newRow("a header without records") << "header"
                                                  << "is not a survey download";
        QTest::newRow("far too large") << "large"
                                       << "far larger than any download";
        QTest::newRow("unreadable") << "unreadable"
                                    << "could not be read";
        QTest::newRow("two files dropped") << "two"
                                           << "2 files were dropped";
    }
    void badFileIsRefusedAndNothingIsLost() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString good = stick_->filePath(QStringLiteral("good.svy"));
        QVERIFY(writeFile(good, fixtureBytes("survey_example.svy")));
        QString bad = stick_->filePath(QStringLiteral("bad \u00e9t\u00e9.svy"));
        if (kind == "long") {
            bad = stick_->filePath(QString(300, u'a') + QStringLiteral(".svy"));
        } else if (kind == "folder") {
            bad = stick_->path();
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        } else if (kind == "empty") {
            QVERIFY(writeFile(bad, QByteArray()));
        } else if (kind == "text") {
            QVERIFY(writeFile(bad, "Dear operator,\r\nthe sign on Elm Street is back.\r\n"));
        } else if (kind == "noise") {
            QVERIFY(writeFile(bad, binaryNoise(64 * 1024)));
        } else if (kind == "header") {
            QVERIFY(writeFile(bad, headerOnly()));
        } else if (kind == "large") {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(kLargestDownloadFile + 1));  // sparse: no disk taken
        } else if (kind == "unreadable") {
            QVERIFY(writeFile(bad, fixtureBytes("survey_example.svy")));
            QVERIFY(QFile::setPermissions(bad, QFileDevice::WriteOwner));
            if (QFile(bad).open(QIODevice::ReadOnly)) {
                QSKIP("this user reads files whatever their permissions");
            }
        } else if (kind == "two") {
            QVERIFY(QFile::copy(good, bad));
        }
        MainWindow* main = program_->showMainWindow(0);
        chooser_.answerNext(good);
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("OpenDownload")),
                          Qt::LeftButton);
        QTest::keyClicks(main->findChild<QLineEdit*>(QStringLiteral("Input_Location")),
                         QStringLiteral("Elm Street"));
        const QMap<QString, QString> before = shownDownload(*program_->app);
        const QStringList panels = visiblePanels(main);
        const QMap<QString, QByteArray> stickBefore =
            kind == "large" ? QMap<QString, QByteArray>() : folderContents(stick_->path());
        QVERIFY(program_->messenger.messages().isEmpty());

        if (kind == "two") {
            QVERIFY(dropFiles(main->findChild<QLineEdit*>(QStringLiteral("Input_Location")),
                              {good, bad}));
            QTRY_COMPARE(program_->messenger.messages().size(), 1);
        } else {
            chooser_.answerNext(bad);
            QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("OpenDownload")),
                              Qt::LeftButton);
        }
        QCOMPARE(program_->messenger.messages().size(), 1);
        const Message& told = program_->messenger.messages().first();
        QVERIFY2(told.text.contains(says), qPrintable(told.text));
        QCOMPARE(told.title, QStringLiteral("Open Download"));
        if (kind != "two") {
            QVERIFY2(told.text.contains(QStringLiteral("Nothing was opened")),
                     qPrintable(told.text));
            QVERIFY2(told.text.contains(QFileInfo(bad).fileName().left(60)) ||
                         told.text.contains(QDir::toNativeSeparators(bad).left(60)),
                     qPrintable(told.text));
        }
        QCOMPARE(shownDownload(*program_->app), before);
        QCOMPARE(visiblePanels(main), panels);
        QCOMPARE(main->importTab()->recentDownloads(), QStringList{good});
        if (kind != "large") {
            QCOMPARE(folderContents(stick_->path()), stickBefore);
        }
        QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The real program started on a download elsewhere shows on its finish
    // panel what the raw-file dialog's load shows of the same file; a file
    // that is no download is told, and the program writes nothing beside it.
    void commandLineOpensTheFile_data() {
        QTest::addColumn<bool>("survey");
        QTest::newRow("a survey download") << true;
        QTest::newRow("a file that is no download") << false;
    }
    void commandLineOpensTheFile() {
        QFETCH(bool, survey);
        const QString path = stick_->filePath(QStringLiteral("Main St \u00fc 3.svy"));
        QVERIFY(writeFile(path, survey ? fixtureBytes("survey_example.svy") : QByteArray("hello")));
        const QMap<QString, QByteArray> stickBefore = folderContents(stick_->path());

        // The raw-file dialog's load of the same file, in this process.
        QVERIFY(QFile::copy(path, program_->folder.filePath(QStringLiteral("same.svy"))));
        MainWindow* main = program_->showMainWindow(0);
        QTest::mouseClick(main->findChild<QPushButton*>(QStringLiteral("LoadLog")), Qt::LeftButton);
        RawFileDialog* dialog = main->importTab()->rawFileDialog();
        dialog->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText("same.svy");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("File")), Qt::LeftButton);
        QMap<QString, QString> expected = shownDownload(*program_->app);
        expected.remove(QStringLiteral("received"));
        expected.remove(QStringLiteral("download"));
        expected[QStringLiteral("txtTerm")] = QString::fromLatin1(
            QCryptographicHash::hash(expected.value("txtTerm").toUtf8(), QCryptographicHash::Sha256)
                .toHex());

        // Named as a file manager started in its folder names it.
        QTemporaryDir home;
        const ProgramRun run = runProgram({QFileInfo(path).fileName()}, home.path(), true,
                                          QStringLiteral("offscreen"), stick_->path());
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        if (survey) {
            QCOMPARE(expected.value("Input_Batch_Number"), QStringLiteral("031403-A"));
            QCOMPARE(run.shown, expected);
        } else {
            QVERIFY2(
                run.shown.value("message").contains(QStringLiteral("is not a survey download")),
                qPrintable(run.out));
        }
        QCOMPARE(folderContents(stick_->path()), stickBefore);
        QVERIFY(listRawFiles(home.filePath(QStringLiteral("vimbel"))).isEmpty());
    }

    // --help and --version answer on standard output without a display or a
    // window system; a wrong line is told on standard error, status 64.
    void commandLineWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // how standard output begins
        QTest::addColumn<QString>("err");  // what standard error says
        const QString usage =
            QStringLiteral("Usage: vimbel [--db postgresql://HOST/DATABASE] [FILE.svy]\n");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << QString();
        QTest::newRow("--help after a file")
            << QStringList{"june3.svy", "--help"} << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QStringLiteral("vimbel " VIMBEL_VERSION "\n") << QString();
        QTest::newRow("an unknown option")
            << QStringList{"--bogus"} << 64 << QString() << "vimbel: unknown option '--bogus'";
        QTest::newRow("--db without its address")
            << QStringList{"--db"} << 64 << QString() << "option '--db' needs a value";
        QTest::newRow("two files")
            << QStringList{"a.svy", "b.svy"} << 64 << QString() << "one download at a time";
    }
    void commandLineWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        const ProgramRun run =
            runProgram(arguments, home.path(), false, QStringLiteral("no-such-platform"));
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        if (status == 0) {
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        } else {
            QVERIFY(run.out.isEmpty());
            QVERIFY2(run.err.contains(err) && run.err.contains(QStringLiteral("Usage: vimbel")),
                     qPrintable(run.err));
        }
        if (arguments.first() == "--help") {
            for (const char* listed : {"--db postgresql://HOST/DATABASE", "--help", "--version"}) {
                QVERIFY2(run.out.contains(QLatin1String(listed)), listed);
            }
        }
        // Nothing was made: no data folder, no window system asked.
        QVERIFY(QDir(home.path()).isEmpty());
    }

    // The keys: Ctrl+O and Alt+O open the file dialog, Ctrl+S saves the
    // download on show, and only while its button is there; a raw file saved
    // goes to the application's folder, never to the one the download came
    // from. Each button of the panel has a name of its own for a screen
    // reader, "R E S E T" one that reads as a word.
    void keysAndNames() {
        MainWindow* main = program_->showMainWindow(0);
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(main->importTab()->rawFileDialog() == nullptr);
        // A mnemonic presses its button as a click would be seen.
        QTest::keyClick(main, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(chooser_.questions().size(), 1);

        const QString path = stick_->filePath(QStringLiteral("Main St \u00fc 3.svy"));
        QVERIFY(writeFile(path, fixtureBytes("survey_example.svy")));
        const QMap<QString, QByteArray> stickBefore = folderContents(stick_->path());
        chooser_.answerNext(path);
        QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(chooser_.questions().size(), 2);
        QVERIFY(main->importTab()->finishPanel()->isVisible());
        QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
        RawFileDialog* dialog = main->importTab()->rawFileDialog();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        QCOMPARE(dialog->mode(), RawFileDialog::Mode::Save);
        dialog->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText("kept");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("File")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QFile kept(program_->folder.filePath(QStringLiteral("kept.svy")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), fixtureBytes("survey_example.svy"));
        QCOMPARE(folderContents(stick_->path()), stickBefore);
        QVERIFY(program_->messenger.messages().isEmpty());

        QStringList names;
        for (const char* button :
             {"LoadLog", "OpenDownload", "RecentDownloads", "SaveLog2", "Command1"}) {
            names << main->findChild<QPushButton*>(QString::fromLatin1(button))->accessibleName();
        }
        QCOMPARE(names, (QStringList{"Load Radar Log File", "Open Download", "Recent downloads",
                                     "Save this raw data file as", "Reset"}));
    }

  private:
    std::unique_ptr<QTemporaryDir> stick_;
    std::unique_ptr<RunningProgram> program_;
    RecordingFileChooser chooser_;
};

QTEST_MAIN(OpenDownloadTest)
#include "test_open_download.moc"
