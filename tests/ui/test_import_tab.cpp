// The import tab as the operator uses it: a download shown on the finish
// panel, the fields filled in, the header corrected and the survey stored.
#include "database_faults.h"
#include "running_program.h"
#include "ui/application.h"
#include "ui/finish_panel.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"
#include "ui/modify_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vimbel;

namespace {

// What a stored table holds for the survey, "Field=text" for the fields asked.
QStringList stored(const QString& path, const char* table, const QStringList& fields,
                   const QString& batch) {
    // Reads through a connection of its own, so the result is what reached the file and not what
    // the program holds in memory. A table name cannot be a bound parameter and is put into the
    // text; the batch number is bound.
    Database db = Database::open(path);
    Statement q(
        db,
        QStringLiteral("SELECT * FROM %1 WHERE Batch_Number = ?1").arg(QString::fromLatin1(table)));
    q.bind(1, batch);
    QStringList texts;
    // Just the first matching row is read. Without a match the list stays empty, and the caller's
    // comparison fails on its length.
    if (q.step()) {
        for (const QString& field : fields) {
            texts << field + '=' + q.text(field);
        }
    }
    return texts;
}

}  // namespace

// Each test function, and each data row of one, runs between its own init() and cleanup(), so a
// batch stored by one cannot be the duplicate that another meets. The tests drive the widgets by
// object name and then check the messages, the panel and the database file.
class ImportTabTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        program_ = std::make_unique<testing::RunningProgram>();
        start(program_->folder.path());
    }
    void cleanup() { program_.reset(); }

    // A good download that the database cannot take: the message says what
    // failed and that the download is kept, nothing is stored, the download
    // and the panel stay as they were, and once mended the same press stores it.
    void aDatabaseFaultKeepsTheDownload_data() {
        // "trouble" selects the branches in the test below; "says" is the part of the message that
        // differs from row to row.
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("says");
        QTest::newRow("locked by another program") << "locked"
                                                   << "is locked by another program";
        QTest::newRow("read-only file") << "read-only"
                                        << "is read-only";
        QTest::newRow("full disk") << "full"
                                   << "the disk is full";
        QTest::newRow("damaged index") << "damaged"
                                       << "is damaged";
    }
    void aDatabaseFaultKeepsTheDownload() {
        QFETCH(QString, trouble);
        QFETCH(QString, says);
        // Only these two rows need a mount. The locked and the damaged row run everywhere.
        if ((trouble == "read-only" || trouble == "full") && !testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        QString db = program_->folder.databasePath();
        // Locals are destroyed in reverse order, so the mount goes before the directory it may
        // cover, also when a failed check returns early.
        QTemporaryDir disk;
        testing::Mounted mount;
        // These two rows change which file is used or what is in it, so the program is shut down
        // first and started again afterwards. The other rows keep the program that init() started.
        if (trouble == "full" || trouble == "damaged") {
            program_->app.reset();
            if (trouble == "full") {
                QVERIFY(mount.tmpfs(disk.path(), 256 * 1024));
                db = disk.filePath(QStringLiteral("vimbel.mdb"));
                QVERIFY(QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"), db));
                // QFile::copy() takes over the permissions of the source. Write access is set here
                // so that the row fails for the full disk and not for a read-only file.
                QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
            } else {
                QVERIFY(testing::damageIndex(db, QStringLiteral("Veh_Data_Speed")));
            }
            // The folder that now holds the database: the small disk for "full", the same folder
            // as before for "damaged".
            start(QFileInfo(db).path());
        }
        // Lock, read-only mount and full disk come only after the start, so the program opens and
        // shows its download on a working database and first meets the trouble when storing. The
        // optional lets the lock be released halfway through the test.
        std::optional<testing::LockHolder> holder;
        if (trouble == "locked") {
            holder.emplace(db);
            QVERIFY(holder->holds());
        } else if (trouble == "read-only") {
            QVERIFY(mount.readOnly(db));
        } else if (trouble == "full") {
            QVERIFY(testing::fillDisk(disk.path()));
        }
        // A copy taken before the press; later changes to the shared text do not reach it.
        const QByteArray download = program_->app->shared().downloadText;
        fillOperatorFields();
        process();
        const QString text = program_->messenger.lastText();
        QVERIFY2(text.contains(says) && text.contains("The download is kept") &&
                     !text.contains("download another data file"),
                 qPrintable(text));
        // Counted while the trouble still stands. Three zeros mean that no part of the survey was
        // left behind, such as a header without its vehicles.
        QCOMPARE(storedRows(db), QList<qint64>({0, 0, 0}));
        QCOMPARE(program_->app->shared().downloadText, download);
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-A"));
        QCOMPARE(shown("Input_Location"), QStringLiteral("Elm Street"));
        // The damage is not mended in this test, so the second press is left to the other rows.
        if (trouble == "damaged") {
            return;
        }
        holder.reset();
        if (trouble == "full") {
            // The name has to match the file that fillDisk() leaves on the disk, or the removal
            // fails and the row with it.
            QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        } else {
            // The "locked" row comes here too, with nothing mounted, so undo() has to accept that.
            // Its lock was released by the reset above.
            mount.undo();
        }
        // No field is typed again: the press works with what the panel kept. Rows left by the
        // failed attempt would show up in the counts below.
        process();
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
        QCOMPARE(storedRows(db), QList<qint64>({1, 1, 10}));
    }

  private:
    // The windows on the folder's database, a download shown on the panel.
    void start(const QString& folder) {
        // The old windows go first, and with them whatever finish_ and modify_ pointed to; both
        // are set again below. Clearing the messenger keeps a message of the earlier run from
        // passing as one of this run.
        program_->app.reset();
        program_->messenger.clear();
        program_->startOn(folder);
        MainWindow* main = program_->showMainWindow();
        finish_ = main->importTab()->finishPanel();
        modify_ = main->importTab()->modifyFrame();

        // What the download side does once a download is processed or loaded.
        program_->showDownload("survey_example.svy");
        finish_->showModifyButton(true);
    }
    static QList<qint64> storedRows(const QString& path) {
        Database db = Database::open(path);
        QList<qint64> rows;
        // The order of the tables is the order of the result: {1, 1, 10} is one header, one
        // summary and ten vehicles.
        for (const char* table : {"Header", "Summary", "Veh_Data"}) {
            // Not through an index, which a test may have damaged.
            Statement q(
                db,
                QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(QLatin1String(table)));
            // A count without grouping yields one row even for an empty table, so the result of
            // step() needs no check.
            q.step();
            rows << q.integer(0);
        }
        return rows;
    }

  private slots:

    void importsTheShownSurvey() {
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-A"));
        QCOMPARE(shown("Input_Batch_Date"), QStringLiteral("03/14/2003"));
        QCOMPARE(shown("Input_Min_Speed") + "/" + shown("Input_Max_Speed"),
                 QStringLiteral("5/200"));
        QCOMPARE(child<QComboBox>("Combo1")->currentText(), QStringLiteral("MPH"));
        QCOMPARE(child<QLineEdit>("Input_Location")->palette().color(QPalette::Base),
                 QColor(255, 224, 192));
        QVERIFY(!child<QLabel>("Label38")->isVisible());

        // Pressed with the location still empty. The refusal must store nothing, or the next press
        // would report a duplicate batch instead of ten records.
        process();
        QCOMPARE(program_->messenger.lastText(),
                 QStringLiteral("You must input a valid location!"));
        fillOperatorFields();
        process();
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
        // A null pointer here means that each wait cursor set during the import was taken back.
        QVERIFY(!QApplication::overrideCursor());

        const QString db = program_->folder.databasePath();
        QCOMPARE(stored(db, "Header",
                        {"Location_Code", "Location", "Date", "Time", "Violation_Alert",
                         "Radar_Mode", "Direction", "Zone"},
                        "031403-A"),
                 (QStringList{"Location_Code=51120", "Location=Elm Street", "Date=03/14/2003",
                              "Time=22:15", "Violation_Alert=035", "Radar_Mode=MPH",
                              "Direction=South East", "Zone=Parks & Rec"}));
        // The stop is the start plus the total time: 03/14 22:15 and one day is 03/15 22:15, and 3
        // hours 5 minutes more give 01:20 AM on 03/16.
        QCOMPARE(stored(db, "Summary",
                        {"Number_Under", "Averge_Over", "Pace_Percent", "85th_Percentile",
                         "Total_Time", "Stop_Time", "Stop_Date", "Over_10"},
                        "031403-A"),
                 (QStringList{"Number_Under=7", "Averge_Over=40.7", "Pace_Percent=60 %",
                              "85th_Percentile=40", "Total_Time=1 Days, 3 Hrs, 05 Min",
                              "Stop_Time=01:20 AM", "Stop_Date=03/16/03", "Over_10=2"}));
        // The vehicle rows hold the date as 2003-03-14, while the header keeps the panel's
        // 03/14/2003.
        QCOMPARE(stored(db, "Veh_Data", {"Offset", "Time", "Date"}, "031403-A"),
                 (QStringList{"Offset=5", "Time=22:15", "Date=2003-03-14"}));

        // Nothing on the panel changes: pressing again meets the stored batch.
        process();
        QCOMPARE(program_->messenger.lastText(),
                 QStringLiteral("Duplicate Batch Number found. Select a higher letter for the "
                                "Batch Number and try again."));
    }

    // The list offers the directions; what the operator typed is stored,
    // never a longer entry it happens to begin or another letter case.
    void directionIsStoredAsTyped_data() {
        QTest::addColumn<QString>("typed");
        for (const char* typed : {"South", "North", "East", "south", "Southbound"}) {
            QTest::newRow(typed) << typed;
        }
    }
    void directionIsStoredAsTyped() {
        QFETCH(QString, typed);
        // setFocus() takes effect only in the active window, so the test waits for activation
        // before it types.
        finish_->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(finish_->window()));
        // Typed singly because fillOperatorFields() would also enter a direction, South East.
        QTest::keyClicks(child<QLineEdit>("Input_Location"), QStringLiteral("Elm Street"));
        auto* direction = child<QComboBox>("Input_Direction");
        direction->setFocus();
        // Sent as key presses, and not set as text, so that any completion by the list gets its
        // chance to alter the entry. Return then commits it.
        QTest::keyClicks(direction, typed);
        QTest::keyClick(direction, Qt::Key_Return);
        QTest::keyClicks(child<QComboBox>("Input_Zone")->lineEdit(), QStringLiteral("School"));
        process();
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
        QCOMPARE(stored(program_->folder.databasePath(), "Header", {"Direction"}, "031403-A"),
                 QStringList{"Direction=" + typed});
    }

    void headerCorrection_data() {
        // Seven texts for Text4_0 to Text4_6, in the order date, start time, batch number,
        // location code, posted speed, cutoff, alarm.
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("shownAfter");  // "objectName=text"
        QTest::newRow("empty boxes change nothing")
            << QStringList(7, QString())
            << QStringList{"Input_Batch_Date=03/14/2003", "Input_Start_Time=22:15",
                           "Input_Batch_Number=031403-A", "Input_Location_Code=51120",
                           "Input_Posted_Speed=035",      "Input_Cutoff_Set=040",
                           "Input_Alarm_Set=045"};
        // Only an empty box leaves its field alone: a single blank replaces the location code, and
        // 13/45/2003 is taken over although it is no date. Label38 gets the batch number without
        // its letter, 031403 from 031403-B.
        QTest::newRow("each box its own field, blanks copied")
            << QStringList{"13/45/2003", "07:30", "031403-B", " ", "045", "050", "055"}
            << QStringList{"Input_Batch_Date=13/45/2003", "Input_Start_Time=07:30",
                           "Input_Batch_Number=031403-B", "Input_Location_Code= ",
                           "Input_Posted_Speed=045",      "Input_Cutoff_Set=050",
                           "Input_Alarm_Set=055",         "Label38=031403"};
    }
    void headerCorrection() {
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, shownAfter);
        // Text from an earlier use must be gone when the frame opens; the check for seven empty
        // boxes below depends on it.
        child<QLineEdit>("Text4_2")->setText(QStringLiteral("left over"));
        QTest::mouseClick(child<QPushButton>("Modify"), Qt::LeftButton);
        QVERIFY(modify_->isVisible());
        QCOMPARE(modify_->boxes(), QStringList(7, QString()));
        for (int i = 0; i < 7; ++i) {
            QTest::keyClicks(child<QLineEdit>(QStringLiteral("Text4_%1").arg(i)), boxes[i]);
        }
        // Searched without a name, so this presses the first button found in the frame.
        QTest::mouseClick(modify_->findChild<QPushButton*>(), Qt::LeftButton);
        QVERIFY(!modify_->isVisible());
        for (const QString& pair : shownAfter) {
            const QString name = pair.section('=', 0, 0);
            // The name is part of both sides, so a failure tells which field was wrong.
            QCOMPARE(name + '=' + shown(name), pair);
        }
    }

    void correctedPostedSpeedIsTheLimit() {
        modify_->begin();
        QTest::keyClicks(child<QLineEdit>("Text4_4"), QStringLiteral("045"));
        QTest::mouseClick(modify_->findChild<QPushButton*>(), Qt::LeftButton);
        fillOperatorFields();
        process();
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
        const QString db = program_->folder.databasePath();
        QCOMPARE(stored(db, "Header", {"Violation_Alert"}, "031403-A"),
                 QStringList{"Violation_Alert=045"});
        // The summary is counted against the corrected limit: at 035 seven of the ten vehicles
        // were under it, at 045 all ten are and none is over.
        QCOMPARE(stored(db, "Summary", {"Posted_Limit", "Number_Under", "Number_Over"}, "031403-A"),
                 (QStringList{"Posted_Limit=045", "Number_Under=10", "Number_Over=0"}));
    }

    void trailerLetterReplacesATypedBatchNumber() {
        finish_->applyCorrections({"", "", "031403-B", "", "", "", ""});
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-B"));
        auto* trailer = child<QComboBox>("Trailer_code");
        trailer->setFocus();
        QTest::keyClick(trailer, Qt::Key_C);
        QCOMPARE(trailer->currentText(), QStringLiteral("C"));
        // Only the letter after the hyphen changes; the 031403 in front of it stays.
        QCOMPARE(shown("Input_Batch_Number"), QStringLiteral("031403-C"));
    }

  private:
    template <typename T>
    T* child(const QString& name) const {
        // Searches the whole window and not just the panel, so the boxes of the modify frame are
        // found as well. A missing control ends the run through qFatal(), which is why callers use
        // the result without a null check.
        T* found = finish_->window()->findChild<T*>(name);
        if (found == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return found;
    }
    template <typename T>
    T* child(const char* name) const {
        return child<T>(QString::fromLatin1(name));
    }
    // Works for labels and line edits only; the text of a combo box is read through child()
    // instead. Hidden widgets are read too.
    QString shown(const QString& name) const {
        const QWidget* w = child<QWidget>(name);
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            return label->text();
        }
        return qobject_cast<const QLineEdit*>(w)->text();
    }
    QString shown(const char* name) const { return shown(QString::fromLatin1(name)); }
    void fillOperatorFields() const { program_->typeOperatorFields(); }
    void process() { QTest::mouseClick(child<QPushButton>("Process"), Qt::LeftButton); }

    // Owns the running program. The two pointers below own nothing and are valid until the next
    // start() or cleanup().
    std::unique_ptr<testing::RunningProgram> program_;
    FinishPanel* finish_ = nullptr;
    ModifyFrame* modify_ = nullptr;
};

QTEST_MAIN(ImportTabTest)
#include "test_import_tab.moc"
