// The two CSV buttons of the windows: the selected survey's vehicles from
// tab 2 and the traffic-flow grid from tab 3, each into the file the
// operator names, and a file that cannot be written named in the message.
#include "../ui/app_folder.h"
#include "file_bytes.h"
#include "site_inputs.h"
#include "small_disk.h"
#include "stats/survey_import.h"
#include "survey/download_format.h"
#include "ui/application.h"
#include "ui/graphs_tab.h"
#include "ui/main_window.h"
#include "ui/reports_tab.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace vimbel;

namespace {

// The example download stored as the import tab stores it.
void importExample(const QString& databasePath) {
    QByteArray text = testing::bytesOf(QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"));
    // Works on the text in place, so it has to come before both the header and the vehicles are
    // read from it.
    endMarkFilter(text);
    const SignHeader header = readSignHeader(text);
    ImportInputs in = bench::siteInputs(header);
    in.location = QStringLiteral("Elm Street, north of Main");
    QCOMPARE(importWithStatistics(databasePath, in, text).outcome, ImportOutcome::Added);
}

}  // namespace

// Each test gets a fresh folder, application and selected survey from init, sets answer_ to the
// path the operator would choose, clicks a button by its object name, and then looks at the file
// and at the messages recorded.
class CsvExportTest : public QObject {
    Q_OBJECT

  private slots:
    // The survey is stored before the application starts, and the windows have to stand before
    // selectSurvey can click in them. The application is given the messenger by reference, so the
    // messenger is made first.
    void init() {
        folder_ = std::make_unique<testing::AppFolder>();
        importExample(folder_->databasePath());
        messenger_ = std::make_unique<RecordingMessenger>();
        app_ = std::make_unique<VimbelApplication>(folder_->path(), *messenger_);
        main_ = app_->showMainWindow();
        // Takes the place of the save dialog: it notes the suggested path and returns answer_. It
        // reads answer_ at the moment of the click, so a test may set it after init.
        auto chooser = [this](QWidget*, const QString&, const QString& suggested) {
            suggested_ = suggested;
            return answer_;
        };
        main_->reportsTab()->setFileChooser(chooser);
        main_->graphsTab()->setFileChooser(chooser);
        selectSurvey();
    }
    void cleanup() {
        // The application goes first, as it refers to the messenger and works in the folder. main_
        // must not be used from here until the next init sets it anew.
        app_.reset();
        messenger_.reset();
        folder_.reset();
    }

    void exportsTheSelectedSurveysVehicles() {
        answer_ = folder_->filePath("vehicles.csv");
        click("ExportSurveyCsv");
        QCOMPARE(suggested_, folder_->filePath("031403-A.csv"));
        // Splitting at the line feed leaves the CR on each line, so the expected lines end in one.
        const QList<QByteArray> lines = testing::bytesOf(answer_).split('\n');
        QCOMPARE(lines.size(), 12);  // the header, ten vehicles, nothing after the last CR LF
        QCOMPARE(lines[0], QByteArray("Offset,Veh_Direction,Speed,Time,Date\r"));
        QCOMPARE(lines[1], QByteArray("5,+,25,10:15 PM,03/14/03\r"));
        QCOMPARE(messenger_->texts(), QStringList());
    }

    // The save dialog's second file type writes one row a vehicle instead.
    void exportsTheTidyFormWhenChosen() {
        answer_ = folder_->filePath("tidy vehicles é.csv");
        QStringList offered;
        // Used for this test only, since init builds a new window for the next. The file type
        // handed back with the path decides which form is written; the types offered are kept to
        // be compared.
        main_->reportsTab()->setExportChooser(
            [this, &offered](QWidget*, const QString&, const QString&, const QStringList& filters) {
                offered = filters;
                return ChosenFile{answer_, tidyCsvFilter()};
            });
        click("ExportSurveyCsv");
        QCOMPARE(offered, QStringList({surveyCsvFilter(), tidyCsvFilter()}));
        const QList<QByteArray> lines = testing::bytesOf(answer_).split('\n');
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[0], QByteArray("batch,date_time,offset_s,direction,speed,unit\r"));
        // The same vehicle as in the plain export: its offset of 5 seconds is now part of the
        // time, which reads 22:15:05 where the other form shows 10:15 PM.
        QCOMPARE(lines[1], QByteArray("031403-A,2003-03-14T22:15:05,5,+,25,MPH\r"));
        QCOMPARE(messenger_->texts(), QStringList());
    }

    void savesTheGridAsShown() {
        main_->graphsTab()->showFlowGrid(FlowBins::Hour);
        answer_ = folder_->filePath("flow.csv");
        click("SaveTableCsv");
        QCOMPARE(suggested_, folder_->filePath("031403-A-flow.csv"));
        const QList<QByteArray> lines = testing::bytesOf(answer_).split('\n');
        QCOMPARE(lines.first(), QByteArray("Date,Time Span,Veh Count,Hour Total\r"));
        // Three vehicles in the survey's first hour; the Hour Total stays blank on this row.
        QCOMPARE(lines[1], QByteArray("03/14/03,22:00 - 23:00,3,\r"));
        // The text ends in a line feed, so the last piece of the split is empty and the last row
        // is the one before it. Its 10 is the sum of the example's ten vehicles.
        QCOMPARE(lines[lines.size() - 2], QByteArray(",,,10\r"));
    }

    void aFailedWriteNamesTheFile_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("survey export") << "ExportSurveyCsv";
        QTest::newRow("grid") << "SaveTableCsv";
    }
    void aFailedWriteNamesTheFile() {
        QFETCH(QString, button);
        answer_ = folder_->filePath("no such folder/out.csv");
        click(button);
        QCOMPARE(messenger_->messages().size(), 1);
        // The message shows the path with the platform's own separators, so the expected path is
        // converted the same way.
        QVERIFY2(messenger_->lastText().contains(QDir::toNativeSeparators(answer_)),
                 qPrintable(messenger_->lastText()));
    }

    // A disk with no room left: the message names the file and the reason,
    // and a table saved there before stays as it was.
    void aFullDiskKeepsTheEarlierFile_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("survey export") << "ExportSurveyCsv";
        QTest::newRow("grid") << "SaveTableCsv";
    }
    void aFullDiskKeepsTheEarlierFile() {
        QFETCH(QString, button);
        testing::SmallDisk disk(64);
        // Where such a disk cannot be set up the row is skipped, with the reason given.
        if (!disk.ready()) {
            QSKIP(qPrintable(disk.why()));
        }
        answer_ = disk.filePath("table.csv");
        // A hundred copies of the header line, 3800 bytes, which neither button would write. A
        // file that was replaced, shortened or emptied therefore cannot pass for the earlier one.
        const QByteArray earlier =
            QByteArray("Offset,Veh_Direction,Speed,Time,Date\r\n").repeated(100);
        QFile old(answer_);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(earlier), earlier.size());
        old.close();
        // Filled only after the earlier file is written and closed; the other way round there
        // would be no room for that file either.
        QVERIFY(disk.fill());
        main_->graphsTab()->showFlowGrid(FlowBins::Hour);
        click(button);
        QCOMPARE(messenger_->messages().size(), 1);
        QVERIFY2(messenger_->lastText().contains(QDir::toNativeSeparators(answer_)) &&
                     messenger_->lastText().contains("No space left on device"),
                 qPrintable(messenger_->lastText()));
        QCOMPARE(testing::bytesOf(answer_), earlier);
    }

    void cancellingWritesNothing() {
        // An empty path is what the chooser returns when the operator cancels.
        answer_.clear();
        click("ExportSurveyCsv");
        click("SaveTableCsv");
        // The suggested names lie in this folder, so a button that fell back on its suggestion
        // would leave a file here. No message may appear either, as cancelling is not an error.
        QCOMPARE(QDir(folder_->path()).entryList({"*.csv"}), QStringList());
        QCOMPARE(messenger_->texts(), QStringList());
    }

  private:
    void selectSurvey() {
        // Tabs count from 0, so this is the second one.
        main_->tabs()->setCurrentIndex(1);
        click("SelectSurvey");
        auto* list = main_->findChild<QListWidget*>("Batch_List");
        const QList<QListWidgetItem*> items = list->findItems("031403-A", Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        // A list gets its mouse events through its viewport, and visualItemRect is in the
        // viewport's coordinates; the click at the centre of the row selects it as an operator
        // would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
    }
    // Finds the button by its object name, not by its label. When there is none, QVERIFY2 records
    // the failure and returns before the pointer is used.
    void click(const QString& name) {
        auto* button = main_->findChild<QPushButton*>(name);
        QVERIFY2(button != nullptr, qPrintable(name));
        button->click();
    }

    // Members are destroyed in reverse order, so even without cleanup the application would go
    // before the messenger and the folder.
    std::unique_ptr<testing::AppFolder> folder_;
    std::unique_ptr<RecordingMessenger> messenger_;
    std::unique_ptr<VimbelApplication> app_;
    // Borrowed from the application, which showMainWindow returned it from; valid from init to
    // cleanup.
    MainWindow* main_ = nullptr;
    QString answer_;
    QString suggested_;
};

QTEST_MAIN(CsvExportTest)
#include "test_csv_export.moc"
