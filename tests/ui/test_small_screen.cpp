// The main window on a screen smaller than its tab control: a 1280 x 1024
// screen at twice the scale, 640 x 512 to the windows (the offscreen
// platform's screen, set by small_screen.json). The window stays on the
// screen and scrolls; every control the keyboard reaches comes into view.
#include "operator_steps.h"
#include "preview/page_view.h"
#include "preview/print_preview_window.h"
#include "running_program.h"
#include "ui/admin_tab.h"
#include "ui/main_window.h"
#include "ui/program_summary_window.h"
#include "ui/reports_tab.h"
#include "ui/site_history_window.h"
#include "ui/sites_window.h"
#include "ui/spot_study_window.h"
#include "window_base/twips.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using namespace vimbel;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::Step;

namespace {

const QSize kSmallScreen(640, 512);

// The controls of a tab the Tab key stops on, as they stand now.
QList<QWidget*> keyboardStops(QWidget* tab) {
    QList<QWidget*> stops;
    const auto widgets = tab->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr &&
            widget->isVisibleTo(tab) && widget->isEnabled()) {
            stops << widget;
        }
    }
    return stops;
}

// Why the control is not in view once it has the focus; empty when it is.
QString outOfView(const QScrollArea* scroll, const QWidget* control) {
    const QWidget* view = scroll->viewport();
    const QRect shown(control->mapTo(view, QPoint(0, 0)), control->size());
    // One larger than the view shows as much of itself as fits.
    const bool fits = control->width() <= view->width() && control->height() <= view->height();
    if (fits ? view->rect().contains(shown) : view->rect().intersects(shown)) {
        return {};
    }
    return QStringLiteral("%1 at %2,%3 %4x%5 in a view of %6x%7")
        .arg(control->objectName().isEmpty()
                 ? QString::fromLatin1(control->metaObject()->className())
                 : control->objectName())
        .arg(shown.x())
        .arg(shown.y())
        .arg(shown.width())
        .arg(shown.height())
        .arg(view->width())
        .arg(view->height());
}

// Each control of a window that scrolls as a whole, given the keyboard in
// turn: counted, and told when it is out of the scrolled view. The views
// that scroll themselves (the pages, grids and lists) are left out.
void visitScrolledControls(QWidget* window, const QScrollArea* scroll, int& visited,
                           QStringList& hidden) {
    for (QWidget* control : keyboardStops(window)) {
        if (!scroll->widget()->isAncestorOf(control) ||
            qobject_cast<QAbstractScrollArea*>(control) != nullptr) {
            continue;
        }
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ++visited;
        const QString why = outOfView(scroll, control);
        if (!why.isEmpty()) {
            hidden << why;
        }
    }
}

}  // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (!qgetenv("QT_QPA_PLATFORM").contains("small_screen.json")) {
            QSKIP("needs the small offscreen screen of small_screen.json");
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen != nullptr);
        QCOMPARE(screen->availableGeometry().size(), kSmallScreen);
        QCOMPARE(screen->devicePixelRatio(), 2.0);
    }

    // The running program: the window within the screen, the tab control at
    // its own size and whole within what scrolls, and each control of each
    // tab scrolled into view as the keyboard reaches it.
    void everyControlComesIntoView() {
        testing::RunningProgram program;
        QStringList hidden;
        int visited = 0;
        const auto walkTabs = [&] {
            MainWindow* main = program.mainWindow();
            QScrollArea* scroll = main->scrollArea();
            QTabWidget* tabs = main->tabs();
            for (int tab = 0; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                if (tab == 0) {
                    program.showDownload("survey_example.svy");  // the finish panel too
                }
                for (QWidget* control : keyboardStops(tabs->widget(tab))) {
                    control->setFocus(Qt::TabFocusReason);
                    QCoreApplication::processEvents();
                    ++visited;
                    const QString why = outOfView(scroll, control);
                    if (!why.isEmpty()) {
                        hidden << QStringLiteral("tab %1: %2").arg(tab + 1).arg(why);
                    }
                }
            }
            return true;
        };
        QSize window;
        QSize tabsSize;
        QRect tabsRect;
        QSize frame;
        bool scrolls = false;
        const QList<Step> steps = {
            [&] {
                MainWindow* main = program.mainWindow();
                if (!QTest::qWaitForWindowActive(main)) {
                    return false;
                }
                window = main->frameGeometry().size();
                tabsSize = main->tabs()->size();
                tabsRect = main->tabs()->geometry();
                frame = main->scrollArea()->widget()->size();
                scrolls = main->scrollArea()->horizontalScrollBar()->maximum() > 0 &&
                          main->scrollArea()->verticalScrollBar()->maximum() > 0;
                return true;
            },
            walkTabs,
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);

        QVERIFY2(window.width() <= kSmallScreen.width() && window.height() <= kSmallScreen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
        QCOMPARE(tabsSize, twipsSize(10695, 7950));
        QVERIFY(tabsRect.left() >= 0 && tabsRect.top() >= 0);
        QVERIFY(frame.width() >= tabsRect.right() + 1 && frame.height() >= tabsRect.bottom() + 1);
        QVERIFY(scrolls);
        QVERIFY(visited > 20);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u'\n')));
        QVERIFY(program.messenger.messages().isEmpty());
    }

    // The preview of the running program fits the screen, opens with its
    // page as wide as its view, and once made larger opens at that size on
    // the next run.
    void previewOpensAtPageWidthAndAtItsLastSize() {
        testing::RunningProgram program;
        const auto openBlankSheet = [&program] {
            program.mainWindow()->tabs()->setCurrentIndex(3);
            return clickIn(program.mainWindow(), "Command20");
        };
        QSize first;
        QSize chosen;
        double filled = 0;
        const QList<Step> firstRun = {
            openBlankSheet,
            [&] {
                PrintPreviewWindow* preview = program.app->preview();
                if (!QTest::qWaitForWindowActive(preview)) {
                    return false;
                }
                first = preview->frameGeometry().size();
                QGraphicsView* view = preview->preview()->view();
                const QRect sheet =
                    view->mapFromScene(view->scene()->items().constLast()->sceneBoundingRect())
                        .boundingRect();
                filled = double(sheet.width()) / view->viewport()->width();
                chosen = preview->minimumSize() + QSize(20, 30);
                preview->resize(chosen);
                return clickIn(preview, "Command2");
            },
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        const Operator firstOperator(firstRun);
        QCOMPARE(program.app->run(), 0);
        QVERIFY2(first.width() <= kSmallScreen.width() && first.height() <= kSmallScreen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(first.width()).arg(first.height())));
        QVERIFY2(filled > 0.85 && filled <= 1.05, qPrintable(QString::number(filled)));

        program.start();
        QSize reopened;
        const QList<Step> secondRun = {
            openBlankSheet,
            [&] {
                reopened = program.app->preview()->size();
                return clickIn(program.app->preview(), "Command2");
            },
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        const Operator secondOperator(secondRun);
        QCOMPARE(program.app->run(), 0);
        QCOMPARE(reopened, chosen);
    }

    // The spot speed study window of the running program within the
    // screen; it scrolls, and each of its inputs and buttons comes into view
    // as the keyboard reaches it.
    void studyWindowScrollsEachControlIntoView() {
        testing::RunningProgram program;
        SpotStudyWindow* study = nullptr;
        QString batch;
        QSize window;
        QStringList hidden;
        int visited = 0;
        const QList<Step> steps = {
            [&] {
                batch = program.survey("survey_small.svy");
                program.mainWindow()->tabs()->setCurrentIndex(1);
                return !batch.isEmpty() && clickIn(program.mainWindow(), "SelectSurvey");
            },
            [&] {
                if (!program.pickSurvey(batch)) {
                    return false;
                }
                study = program.mainWindow()->reportsTab()->showSpotStudy();
                return study != nullptr;
            },
            [&] {
                if (!QTest::qWaitForWindowActive(study)) {
                    return false;
                }
                window = study->frameGeometry().size();
                visitScrolledControls(
                    study, study->findChild<QScrollArea*>(QStringLiteral("StudyScroll")), visited,
                    hidden);
                return true;
            },
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);
        QVERIFY2(window.width() <= kSmallScreen.width() && window.height() <= kSmallScreen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
        QVERIFY(visited >= 19);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u'\n')));
    }

    // The Site History and Program Summary windows the same way.
    void siteWindowsScrollEachControlIntoView_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("controls");
        QTest::newRow("site history") << "site history" << 7;
        QTest::newRow("program summary") << "program summary" << 5;
    }
    void siteWindowsScrollEachControlIntoView() {
        QFETCH(QString, which);
        QFETCH(int, controls);
        testing::RunningProgram program;
        QWidget* shown = nullptr;
        QSize window;
        QStringList hidden;
        int visited = 0;
        const QList<Step> steps = {
            [&] {
                ReportsTab* reports = program.mainWindow()->reportsTab();
                program.mainWindow()->tabs()->setCurrentIndex(1);
                shown = which == QLatin1String("site history")
                            ? static_cast<QWidget*>(reports->showSiteHistory())
                            : static_cast<QWidget*>(reports->showProgramSummary());
                return shown != nullptr;
            },
            [&] {
                if (!QTest::qWaitForWindowActive(shown)) {
                    return false;
                }
                window = shown->frameGeometry().size();
                visitScrolledControls(shown, shown->findChild<QScrollArea*>(), visited, hidden);
                return true;
            },
            [&] { return clickIn(program.mainWindow(), "Command11"); },
        };
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);
        QVERIFY2(window.width() <= kSmallScreen.width() && window.height() <= kSmallScreen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
        QVERIFY2(visited >= controls, qPrintable(QString::number(visited)));
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u'\n')));
    }

    // The Sites window and a site's dialog open within the screen.
    void sitesWindowAndDialogFitTheScreen() {
        testing::RunningProgram program;
        SitesWindow* sites = nullptr;
        QWidget* dialog = nullptr;
        QSize window;
        QSize dialogSize;
        const QList<Step> steps = {
            [&] {
                program.mainWindow()->tabs()->setCurrentIndex(3);
                sites = program.mainWindow()->adminTab()->showSites();
                return QTest::qWaitForWindowExposed(sites);
            },
            [&] {
                window = sites->frameGeometry().size();
                dialog = sites->addSite();
                return QTest::qWaitForWindowExposed(dialog);
            },
            [&] {
                dialogSize = dialog->frameGeometry().size();
                return clickIn(program.mainWindow(), "Command11");
            },
        };
        const Operator operatorAtWork(steps);
        QCOMPARE(program.app->run(), 0);
        for (const QSize size : {window, dialogSize}) {
            QVERIFY2(size.width() <= kSmallScreen.width() && size.height() <= kSmallScreen.height(),
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        }
    }
};

QTEST_MAIN(SmallScreenTest)
#include "test_small_screen.moc"
