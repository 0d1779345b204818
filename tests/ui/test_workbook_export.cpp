// "Export to Excel..." in the running program: on tab 2 and in the spot
// speed study window the survey picked goes into a workbook a spreadsheet
// reader opens (openpyxl, run as a process); a file that cannot be written
// is told and left as it was.
#include "operator_steps.h"
#include "running_program.h"
#include "ui/reports_tab.h"
#include "ui/spot_study_window.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vimbel;

namespace {

// The sheets the reader finds, in order, each as the reader tells it.
QJsonArray readBack(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(VIMBEL_PYTHON), {QStringLiteral(VIMBEL_READ_WORKBOOK), path});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput())
        .object()
        .value(QStringLiteral("sheets"))
        .toArray();
}

}  // namespace

class WorkbookExportTest : public QObject {
    Q_OBJECT

  private slots:
    void exportToExcel_data() {
        QTest::addColumn<QString>("from");  // the window whose button is pressed
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("written");
        QTest::newRow("reports tab") << "ExportSurveyExcel" << "Elm street, süd.xlsx" << true;
        QTest::newRow("spot speed study") << "StudyExportExcel" << "study.xlsx" << true;
        QTest::newRow("a folder that is not there")
            << "ExportSurveyExcel" << "nowhere/survey.xlsx" << false;
    }
    void exportToExcel() {
        QFETCH(QString, from);
        QFETCH(QString, file);
        QFETCH(bool, written);
        testing::RunningProgram program;
        const QString path = program.folder.filePath(file);
        QStringList asked;
        const auto answer = [&](QWidget*, const QString& caption, const QString& suggested) {
            asked << caption << suggested;
            return path;
        };
        QString batch;
        // The program's own start and event loop, the operator's steps in it.
        const testing::Operator operatorAtWork(QList<testing::Step>{
            [&] {
                batch = program.survey("survey_small.svy");
                // What the operator typed into the field setup panel goes along.
                QTest::keyClicks(program.control<QLineEdit>("SetLocation"),
                                 QStringLiteral("Elm & 5th"));
                return !batch.isEmpty();
            },
            [&] {
                program.mainWindow()->tabs()->setCurrentIndex(1);
                return testing::clickIn(program.mainWindow(), "SelectSurvey");
            },
            [&] {
                return program.pickSurvey(batch);
            },
            [&] {
                ReportsTab* tab = program.mainWindow()->reportsTab();
                tab->setWorkbookChooser(answer);
                if (from != QLatin1String("StudyExportExcel")) {
                    return testing::clickIn(program.mainWindow(), "ExportSurveyExcel");
                }
                SpotStudyWindow* study = tab->showSpotStudy();
                study->setWorkbookChooser(answer);
                study->findChild<QComboBox*>(QStringLiteral("StudyDirection"))->setCurrentIndex(1);
                return testing::clickIn(study, "StudyExportExcel");
            },
            [] {
                QCoreApplication::exit(0);
                return true;
            },
        });
        QCOMPARE(program.app->run(), 0);

        QCOMPARE(asked.value(0), QStringLiteral("Export to Excel"));
        QVERIFY(asked.value(1).endsWith(batch + QStringLiteral(".xlsx")));
        if (!written) {
            QVERIFY(!QFile::exists(path));
            QVERIFY2(program.messenger.lastText().contains(
                         QStringLiteral("could not be saved as %1").arg(path)),
                     qPrintable(program.messenger.lastText()));
            return;
        }
        QCOMPARE(program.messenger.texts().filter(QStringLiteral("could not")), QStringList());
        const QJsonArray sheets = readBack(path);
        // Survey, the study's seven, the two flow tables, the vehicles.
        QCOMPARE(sheets.size(), 11);
        QCOMPARE(sheets.at(0)[QStringLiteral("name")].toString(), batch + QStringLiteral(" Survey"));
        QCOMPARE(sheets.at(0)[QStringLiteral("last")].toArray().at(1).toString(),
                 QStringLiteral("SetName"));
        const QJsonObject vehicles = sheets.at(10).toObject();
        QCOMPARE(vehicles[QStringLiteral("name")].toString(), batch + QStringLiteral(" Vehicles"));
        QCOMPARE(vehicles[QStringLiteral("rows")].toInt(), 11 + 1);
        // The study's sheets as the window asks for them: approaching only.
        const QJsonObject figures = sheets.at(1).toObject();
        QCOMPARE(figures[QStringLiteral("first")].toArray().at(3).toInt(),
                 from == QLatin1String("StudyExportExcel") ? 7 : 11);
    }
};

QTEST_MAIN(WorkbookExportTest)
#include "test_workbook_export.moc"
