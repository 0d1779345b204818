// The spot speed study window as the operator uses it: what the study
// corrects for (a sign at an angle, a school zone's limit) kept with the
// survey and back on the next run, hours that cannot be read refused, and
// the hours of the week as a heat map over a tiny survey worked by hand.
//
// survey_small.svy as stored: Saturday 2003-06-21 from 14:05, eleven
// vehicles up to 14:19 (30 41 35 28 33 40 52 47 38 29 44 MPH), posted
// limit 35. All of them fall in the hour Sat 14:00-15:00, the one time the
// survey covers it:
// - vehicles per week 11; mean 417 / 11 = 37.9; 85th percentile at rank
//   0.85 x 10 = 8.5 of 0..10: 44 + 0.5 x (47 - 44) = 45.5;
// - over 35: 38 40 41 44 47 52, 6 of 11 (54.5 %); over 45: 47 and 52;
// - at 30 degrees each reading is divided by cos 30 (0.866): mean 43.8;
//   over 45 those over 38.97: 40 41 44 47 52;
// - a zone limit of 20 in force then: all eleven over it (100 %), more than
//   10 over it the 8 above 30; at 30 degrees all eleven (28 reads 32.3).
#include "database_faults.h"
#include "operator_steps.h"
#include "running_program.h"
#include "stats/study_corrections.h"
#include "store/database.h"
#include "ui/reports_tab.h"
#include "ui/spot_study_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace vimbel;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::RunningProgram;
using vimbel::testing::Step;

namespace {

constexpr int kSaturday = 5;  // the heat map's row, Monday first
constexpr int kTwoPm = 14;

template <typename T>
T* in(const QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return found;
}

QString cellText(const SpotStudyWindow* study, int row, int column) {
    const QTableWidgetItem* item = in<QTableWidget>(study, "HeatMapGrid")->item(row, column);
    return item != nullptr ? item->text() : QStringLiteral("(no cell)");
}

// The steps from a stored survey to its study window: tab 2, the survey
// picked in the list, the study opened. The batch is read when they run.
QList<Step> openStudySteps(const RunningProgram& program, const QString& batch,
                           SpotStudyWindow*& study) {
    return {
        [&program] {
            program.mainWindow()->tabs()->setCurrentIndex(1);
            return clickIn(program.mainWindow(), "SelectSurvey");
        },
        [&program, &batch] {
            return program.pickSurvey(batch);
        },
        [&program, &study] {
            study = program.mainWindow()->reportsTab()->showSpotStudy();
            return study != nullptr && study->isVisible();
        },
    };
}

// The corrections typed in as the operator does: the angle, the zone
// checked (for hours given) with a limit of 20 and the hours.
void typeCorrections(SpotStudyWindow* study, double angle, const QString& hours) {
    in<QDoubleSpinBox>(study, "SignAngle")->setValue(angle);
    auto* useZone = in<QCheckBox>(study, "UseZone");
    if (useZone->isChecked() == hours.isNull()) {
        QTest::mouseClick(useZone, Qt::LeftButton, {}, QPoint(4, useZone->height() / 2));
    }
    in<QSpinBox>(study, "ZoneLimit")->setValue(20);
    auto* zoneHours = in<QLineEdit>(study, "ZoneHours");
    zoneHours->clear();
    // Typed key by key where the test's keyboard has the keys.
    const bool ascii =
        std::all_of(hours.begin(), hours.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QTest::keyClicks(zoneHours, hours);
    } else {
        zoneHours->insert(hours);
    }
}

SpotCorrections keptWith(const RunningProgram& program, const QString& batch) {
    return readStudyCorrections(Database::open(program.app->shared().databasePath), batch);
}

}  // namespace

class SpotStudyWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        program_ = std::make_unique<RunningProgram>();
        program_->showMainWindow();
    }
    void cleanup() { program_.reset(); }

    // Set, shown, the window closed and opened again, then the program run
    // afresh on the same folder: the study opens with them each time and is
    // computed with them.
    void correctionsComeBackOnTheNextRun() {
        RunningProgram& program = *program_;
        QString batch;
        SpotStudyWindow* study = nullptr;
        QStringList seen;
        const auto record = [&] {
            seen << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(in<QDoubleSpinBox>(study, "SignAngle")->text())
                        .arg(in<QCheckBox>(study, "UseZone")->isChecked() ? "zone" : "no zone")
                        .arg(in<QSpinBox>(study, "ZoneLimit")->value())
                        .arg(in<QLineEdit>(study, "ZoneHours")->text(),
                             cellText(study, kSaturday, kTwoPm));
            return true;
        };
        QList<Step> steps{[&] {
            batch = program.survey("survey_small.svy");
            return !batch.isEmpty();
        }};
        steps << openStudySteps(program, batch, study);
        steps << [&] {
            typeCorrections(study, 30.0, QStringLiteral("sat 14:00-15:00"));
            return clickIn(study, "StudyShow");
        };
        steps << record;
        steps << [&] { return clickIn(study, "StudyClose"); };
        steps << [&] {
            study = program.mainWindow()->reportsTab()->showSpotStudy();
            return study != nullptr && study->isVisible();
        };
        steps << record;
        steps << [] {
            QCoreApplication::exit(0);
            return true;
        };
        {
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        const QString shown = QStringLiteral("30.0 zone 20 Sat 14:00-15:00 11.0");
        QCOMPARE(seen, QStringList({shown, shown}));
        const SpotCorrections kept = keptWith(program, batch);
        QCOMPARE(kept.angle, 30.0);
        QVERIFY(kept.zone && kept.zone->limit == 20);

        // The program started again on the same application folder.
        program.start();
        seen.clear();
        QList<Step> again = openStudySteps(program, batch, study);
        again << record;
        again << [] {
            QCoreApplication::exit(0);
            return true;
        };
        {
            const Operator operatorAtWork(again);
            QCOMPARE(program.app->run(), 0);
        }
        QCOMPARE(seen, QStringList({shown}));
        QCOMPARE(program.messenger.texts().filter(QStringLiteral("could not")), QStringList());
    }

    // Hours that cannot be read are told with the reason; nothing is
    // computed, shown or kept.
    void unreadableZoneHoursAreRefused_data() {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << ""
                               << "The school zone's hours are empty";
        QTest::newRow("no hours") << "Mon-Fri"
                                  << "\"Mon-Fri\" needs days, a space and hours";
        QTest::newRow("no such day") << "Mon-Fry 07:00-09:00"
                                     << "\"Mon-Fry\" is no day";
        QTest::newRow("ends before it starts") << "Mon 09:00-07:00"
                                               << "ends before it starts";
        QTest::newRow("not ASCII")
            << QStringLiteral("Mo–Fr 7 Uhr") << QStringLiteral("\"Mo–Fr\" is no day");
    }
    void unreadableZoneHoursAreRefused() {
        QFETCH(QString, hours);
        QFETCH(QString, reason);
        SpotStudyWindow* study = openSmallSurvey();
        QVERIFY(study != nullptr);
        QVERIFY(in<QTableWidget>(study, "StudyFigures")->rowCount() > 0);
        typeCorrections(study, 10.0, hours);
        QTest::mouseClick(in<QPushButton>(study, "StudyShow"), Qt::LeftButton);

        const QString told = program_->messenger.lastText();
        QVERIFY2(told.startsWith(QStringLiteral("The school zone's hours were not taken.\n")) &&
                     told.contains(reason),
                 qPrintable(told));
        QCOMPARE(in<QTableWidget>(study, "StudyFigures")->rowCount(), 0);
        QCOMPARE(cellText(study, kSaturday, kTwoPm), QString());
        QVERIFY(in<QLabel>(study, "StudyVolume")->text().isEmpty());
        QVERIFY(keptWith(*program_, batch_).none());
        QVERIFY(!study->options().corrections.has_value());

        // Nor does Export to Excel take the kept ones in their place: it is
        // refused before the question where.
        bool asked = false;
        study->setWorkbookChooser([&asked](QWidget*, const QString&, const QString&) {
            asked = true;
            return QString();
        });
        program_->messenger.clear();
        QTest::mouseClick(in<QPushButton>(study, "StudyExportExcel"), Qt::LeftButton);
        QVERIFY(!asked);
        QVERIFY2(program_->messenger.lastText().contains(reason),
                 qPrintable(program_->messenger.lastText()));
    }

    // The cell of Sat 14:00-15:00 for each figure the map offers, with and
    // without an angle and a zone, worked by hand (see the top of the file).
    void heatMapCellOfATinySurvey_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("hours");  // none: no zone
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("cell");
        const QString zone = QStringLiteral("Sat 14:00-15:00");
        const QString plus10 = QStringLiteral("Over the limit + 10 per week");
        QTest::newRow("over + 10, posted limit") << 0.0 << QString() << plus10 << "2.0";
        QTest::newRow("over + 10, zone limit") << 0.0 << zone << plus10 << "8.0";
        QTest::newRow("over + 10, at 30 degrees") << 30.0 << QString() << plus10 << "5.0";
        QTest::newRow("over + 10, zone at 30 degrees") << 30.0 << zone << plus10 << "11.0";
        QTest::newRow("zone on weekdays only")
            << 0.0 << QStringLiteral("Mon-Fri 07:00-09:00,14:00-16:00") << plus10 << "2.0";
        // The 33 at 14:09 against 35 + 10, the 40 at 14:10 against 20 + 10.
        QTest::newRow("zone from 14:10 on")
            << 0.0 << QStringLiteral("Sat 14:10-24:00") << plus10 << "5.0";
        QTest::newRow("vehicles per week") << 0.0 << QString() << "Vehicles per week"
                                           << "11.0";
        QTest::newRow("mean") << 0.0 << QString() << "Mean speed"
                              << "37.9";
        QTest::newRow("mean at 30 degrees") << 30.0 << QString() << "Mean speed"
                                            << "43.8";
        QTest::newRow("85th percentile") << 0.0 << QString() << "85th percentile"
                                         << "45.5";
        QTest::newRow("share, posted limit") << 0.0 << QString() << "Share over the limit"
                                             << "54.5";
        QTest::newRow("share, zone limit") << 0.0 << zone << "Share over the limit"
                                           << "100.0";
    }
    void heatMapCellOfATinySurvey() {
        QFETCH(double, angle);
        QFETCH(QString, hours);
        QFETCH(QString, figure);
        QFETCH(QString, cell);
        SpotStudyWindow* study = openSmallSurvey();
        QVERIFY(study != nullptr);
        auto* choice = in<QComboBox>(study, "HeatMapFigure");
        QCOMPARE(choice->currentText(), QStringLiteral("Over the limit + 10 per week"));
        typeCorrections(study, angle, hours);
        QTest::mouseClick(in<QPushButton>(study, "StudyShow"), Qt::LeftButton);
        QCOMPARE(program_->messenger.texts().filter(QStringLiteral("not")), QStringList());

        const int index = choice->findText(figure);
        QVERIFY(index >= 0);
        choice->setCurrentIndex(index);
        QCOMPARE(cellText(study, kSaturday, kTwoPm), cell);
        // The rest of the week was not covered; Saturday once.
        const auto* grid = in<QTableWidget>(study, "HeatMapGrid");
        QCOMPARE(cellText(study, 0, kTwoPm), QString());
        QCOMPARE(grid->verticalHeaderItem(kSaturday)->text(), QStringLiteral("Sat (1)"));
        QCOMPARE(grid->verticalHeaderItem(0)->text(), QStringLiteral("Mon (0)"));
        QVERIFY(grid->item(kSaturday, kTwoPm)
                    ->toolTip()
                    .contains(QStringLiteral("Vehicles: 11 (11.0 per week)")));
        // The other figures of the cell all the same in its tooltip.
        QVERIFY(grid->item(kSaturday, kTwoPm)
                    ->toolTip()
                    .startsWith(QStringLiteral("Sat 14:00-15:00\nTimes covered: 1\n")));
    }

    // The enforcement hours listed under the map, none once the fastest are
    // left out; the traffic volume part of a survey that covers no whole day.
    void enforcementHoursAndVolume() {
        SpotStudyWindow* study = openSmallSurvey();
        QVERIFY(study != nullptr);
        QCOMPARE(in<QLabel>(study, "StudyEnforcementHours")->text(),
                 QStringLiteral("Enforcement hours (the most vehicles over the limit + 10 per "
                                "week first):\nSat 14:00-15:00: 2.0 per week (2 vehicles over 1 "
                                "week)"));
        in<QSpinBox>(study, "StudyMaxSpeed")->setValue(45);
        QTest::mouseClick(in<QPushButton>(study, "StudyShow"), Qt::LeftButton);
        QCOMPARE(in<QLabel>(study, "StudyEnforcementHours")->text(),
                 QStringLiteral("Enforcement hours: none, no vehicle more than 10 over the limit "
                                "in force"));
        QVERIFY(in<QLabel>(study, "StudyVolume")
                    ->text()
                    .startsWith(QStringLiteral("Average daily traffic: none (no whole day)")));
        QCOMPARE(in<QTableWidget>(study, "StudyDayPeaks")->rowCount(), 0);
        QCOMPARE(in<QTableWidget>(study, "StudyWeekdayPeaks")->rowCount(), 0);
    }

    // A database that can only be read keeps nothing: told once however
    // often the study is shown, the study made with the inputs all the same.
    void readOnlyDatabaseStillShowsTheStudy() {
        if (!testing::kPrivateMounts) {
            QSKIP(testing::kNoPrivateMounts);
        }
        batch_ = program_->survey("survey_small.svy");
        QVERIFY(!batch_.isEmpty());
        testing::Mounted mount;
        QVERIFY(mount.readOnly(program_->folder.path()));
        program_->start();
        program_->showMainWindow();
        program_->messenger.clear();
        SpotStudyWindow* study = openStudy();
        QVERIFY(study != nullptr);
        typeCorrections(study, 30.0, QString());
        auto* choice = in<QComboBox>(study, "HeatMapFigure");
        choice->setCurrentIndex(choice->findText(QStringLiteral("Mean speed")));
        for (int shown = 0; shown < 2; ++shown) {
            QTest::mouseClick(in<QPushButton>(study, "StudyShow"), Qt::LeftButton);
            QCOMPARE(cellText(study, kSaturday, kTwoPm), QStringLiteral("43.8"));
        }
        const QStringList told = program_->messenger.texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral(
                     "The sign angle and school zone could not be kept with the survey; this "
                     "study uses them all the same.\n")),
                 qPrintable(told.first()));
        mount.undo();
        QVERIFY(keptWith(*program_, batch_).none());
    }

  private:
    // survey_small stored, picked on tab 2 and its study opened.
    SpotStudyWindow* openSmallSurvey() {
        batch_ = program_->survey("survey_small.svy");
        if (batch_.isEmpty()) {
            return nullptr;
        }
        return openStudy();
    }
    // The stored survey picked on tab 2 and its study opened.
    SpotStudyWindow* openStudy() {
        MainWindow* main = program_->mainWindow();
        main->tabs()->setCurrentIndex(1);
        QTest::mouseClick(program_->control<QPushButton>("SelectSurvey"), Qt::LeftButton);
        auto* list = program_->control<QListWidget>("Batch_List");
        const QList<QListWidgetItem*> items = list->findItems(batch_, Qt::MatchExactly);
        if (items.isEmpty()) {
            return nullptr;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        return main->reportsTab()->showSpotStudy();
    }

    std::unique_ptr<RunningProgram> program_;
    QString batch_;
};

QTEST_MAIN(SpotStudyWindowTest)
#include "test_spot_study_window.moc"
