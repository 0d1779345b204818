// The graphs tab: both graphs drawn from a survey database in a temporary
// application folder, the printer mode, the clipboard picture and the print
// button, driven through the real main window.
#include "button_caption.h"
#include "chart_view/chart_widget.h"
#include "graphs/speed_graph.h"
#include "graphs/volume_graph.h"
#include "preview/print_preview_window.h"
#include "running_program.h"
#include "stats/breakdown.h"
#include "ui/application.h"
#include "ui/graphs_tab.h"
#include "ui/main_window.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace vimbel;

namespace {

// Compared as a whole string wherever a test expects the refusal, so a change to the program's
// wording, even to its capitals, must be made here as well.
const QString kEmpty =
    QStringLiteral("The Database is empty OR you have to select a SURVEY on the second tab.");

// One running program for each test. The base class is constructed before the member initialiser
// runs, so showMainWindow() already has the folder and application it needs; messenger, folder and
// app, which the tests read, come from that base too.
struct Window : testing::RunningProgram {
    MainWindow* main = showMainWindow();

    // Looks a control up by its object name and its type together. A wrong name or a type that
    // doesn't fit both end the whole test program through qFatal, so callers use the result
    // without checking for null.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        T* child = main->findChild<T*>(name);
        if (child == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return child;
    }
    // Presses the button in code rather than through mouse events, so it works on a tab that isn't
    // in front. Qt ignores the call on a disabled button.
    void click(const QString& name) const { find<QAbstractButton>(name)->click(); }
    // isHidden() tells whether the control itself was hidden. isVisible() would also be false for
    // every control on a tab that isn't in front, and the start-up tests never bring the graphs
    // tab forward.
    bool shown(const QString& name) const { return !find(name)->isHidden(); }
    // Refers to the widget's own model, which changes with the next drawing. A test that compares
    // before and after has to take a copy first.
    const ChartModel& chart() const { return find<ChartWidget>(QStringLiteral("Graph1"))->model(); }
    // Opens the file in the temporary folder anew on each call, so a test reads what is really
    // stored and not what the window holds in memory.
    Database db() const { return Database::open(folder.databasePath()); }

    // A survey as the import leaves it: its Header, its Summary texts and one
    // Veh_Data row per vehicle.
    void addSurvey(const QString& batch, const QString& mode, const QString& limit,
                   const QStringList& pace85, const QList<int>& speeds) const {
        // Declared before the three statements that use it, so it is destroyed after them.
        Database d = db();
        Statement h(d, QStringLiteral("INSERT INTO Header (Batch_Number, Radar_Mode, "
                                      "Violation_Alert) VALUES (?1, ?2, ?3)"));
        h.bind(1, batch).bind(2, mode).bind(3, limit);
        h.run();
        Statement s(d, QStringLiteral("INSERT INTO Summary (Batch_Number, Pace_Low, Pace_High, "
                                      "\"85th_Percentile\", Start_Date, Start_Time, Stop_Date, "
                                      "Stop_Time) VALUES (?1, ?2, ?3, ?4, '03/14/03', "
                                      "'08:00 AM', '03/14/03', '09:00 AM')"));
        // pace85 must hold three texts in this order: pace low, pace high, 85th percentile. They
        // may be empty, as they are for the survey without vehicles.
        s.bind(1, batch).bind(2, pace85[0]).bind(3, pace85[1]).bind(4, pace85[2]);
        s.run();
        // Every vehicle passes at 08:15 on the survey's day, inside the 08:00 to 09:00 span of the
        // Summary row. The two tables write the date differently: 03/14/03 in Summary, 2003-03-14
        // here.
        Statement v(d, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                      "Speed, Time, Date) VALUES (?1, 0, '+', ?2, '08:15', "
                                      "'2003-03-14')"));
        // One statement serves all vehicles, bound anew for each. An empty list adds no rows and
        // leaves a survey with just its Header and Summary.
        for (int speed : speeds) {
            v.bind(1, batch).bind(2, speed);
            v.run();
        }
    }
    // Two surveys with vehicles and one whose sign recorded none.
    void addSurveys() const {
        // Eight vehicles at five different speeds: two at 23, three at 25 and one each at 26, 31
        // and 120. The expected points of the later tests follow from these counts. The limit has
        // a leading zero, so it has to be compared as a number.
        addSurvey(QStringLiteral("031403-A"), QStringLiteral("MPH"), QStringLiteral("025"),
                  {"21.5", "31.5", "26"}, {23, 23, 25, 25, 25, 26, 31, 120});
        addSurvey(QStringLiteral("031403-K"), QStringLiteral("KPH"), QStringLiteral("50"),
                  {"55.0", "65.0", "60"}, {60, 60, 120});
        addSurvey(QStringLiteral("031503-E"), QStringLiteral("MPH"), QStringLiteral("25"),
                  {"", "", ""}, {});
    }
    // Chooses a survey as the operator does: the second tab, its button, a click in the list, then
    // back to the graphs tab. Tests that need the second tab afterwards must switch to it again.
    void select(const QString& batch) const {
        main->tabs()->setCurrentIndex(1);
        click(QStringLiteral("SelectSurvey"));
        auto* list = find<QListWidget>(QStringLiteral("Batch_List"));
        const QList<QListWidgetItem*> items = list->findItems(batch, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(batch));
        // The click goes to the viewport because visualItemRect() gives viewport coordinates and
        // the viewport is what receives a list's mouse events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        main->tabs()->setCurrentIndex(2);
    }
};

QImage clipboardImage() {
    return QGuiApplication::clipboard()->image();
}

// Something to tell apart from any chart's picture.
void markClipboard() {
    QImage marker(3, 3, QImage::Format_RGB32);
    marker.fill(Qt::blue);
    // Replaces everything the clipboard held, including data stored beside the picture in other
    // formats such as kChartMarkFormat.
    QGuiApplication::clipboard()->setImage(marker);
}

// "Print Graph /Chart" and the page the preview builds for it.
const Document* printGraph(const Window& w) {
    // Returns null when no preview exists or it doesn't become active within Qt's default wait.
    // The document belongs to the preview, so the pointer is good only while that window lives and
    // keeps the same document.
    w.click(QStringLiteral("Command12"));
    PrintPreviewWindow* preview = w.app->preview();
    if (preview == nullptr || !QTest::qWaitForWindowActive(preview)) {
        return nullptr;
    }
    return &preview->document();
}

// The chart picture on the first page; null when the box is empty.
QImage pagePicture(const Document& d) {
    // Only the first page is searched and the first picture wins. The document must have at least
    // one page, since front() on an empty list is undefined.
    for (const PageItem& item : d.pages.front().items) {
        if (const auto* picture = std::get_if<Picture>(&item)) {
            return picture->image;
        }
    }
    return {};
}

// The body cells of the report's table, row by row, as the page shows them.
QStringList bodyCells(const Document& d) {
    QStringList texts;
    for (const Page& page : d.pages) {
        for (const PageItem& item : page.items) {
            const auto* cell = std::get_if<TableCell>(&item);
            // Bold is what tells the heading cells from the body cells here; a body cell set in
            // bold would drop out of the comparison.
            if (cell != nullptr && !cell->style.bold) {
                texts << cell->text;
            }
        }
    }
    return texts;
}

// Turns stored Breakdown rows into the cell texts the printed table should show, flattened in the
// same row order as bodyCells() so the two lists compare directly.
QStringList shownRows(const std::vector<BreakdownRow>& rows) {
    QStringList texts;
    for (const BreakdownRow& r : rows) {
        // A row without a time is a total row and gives three cells: date, caption and total,
        // leaving out cCount. Any other row gives four.
        if (r.cTime.isEmpty()) {
            texts << r.cDate << QStringLiteral("Total Veh Surveyed = ") << r.cHourTotal;
        } else {
            texts << r.cDate << r.cTime << r.cCount << r.cHourTotal;
        }
    }
    return texts;
}

// Points as (number from 1, value, palette colour) triples: the chart's own
// values at the numbers the expected triples name.
QList<int> pointsLike(const ChartModel& model, const QList<int>& expected) {
    QList<int> found;
    // Only the first number of each triple is read from the expected list; value and colour come
    // from the chart. For the triple 23, 2, 10 this reads points[22], and the result equals the
    // input just when that point has value 2 and colour 10. The list's length must be a multiple
    // of three.
    for (qsizetype i = 0; i < expected.size(); i += 3) {
        const int n = expected[i];
        // at() throws when the chart has fewer points than the number asked for, instead of
        // reading past the end.
        const ChartPoint& p = model.points.at(std::size_t(n - 1));
        found << n << int(p.value) << p.colour;
    }
    return found;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of its matching _data slot, with init()
// before every run. Each test builds its own Window, so a database or selection never carries
// over; the clipboard is the one thing they share.
class GraphsTabTest : public QObject {
    Q_OBJECT

  private slots:
    // The clipboard outlives a Window. Without this, a picture copied by an earlier test could
    // satisfy a check in the next.
    void init() { QGuiApplication::clipboard()->clear(); }

    void startsAsATabOfButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("speed") << "cmd_speed_graph"
                               << "85th Percentile";
        QTest::newRow("volume") << "cmd_traffic_volume"
                                << "Traffic Volume";
        // In a Qt button caption "&&" shows as one ampersand, while a single one would mark a
        // shortcut key.
        QTest::newRow("laser") << "PrinterBW"
                               << "Laser (B&&W)";
        QTest::newRow("colour") << "PrinterColor"
                                << "Color Printer";
        QTest::newRow("print") << "Command12"
                               << "Print Graph /Chart";
        QTest::newRow("hint") << "Label37"
                              << " Click to choose      type of graph            wanted.     "
                                 "    Data taken from  \"Process Data\" Tab";
    }
    void startsAsATabOfButtons() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Window w;
        QWidget* control = w.find(name);
        // The hint is a label and the rest are buttons. The cast has to decide first, because
        // find<QAbstractButton>() on the label would end the program.
        const QString text = qobject_cast<QLabel*>(control)
                                 ? qobject_cast<QLabel*>(control)->text()
                                 : testing::captionOf(w.find<QAbstractButton>(name));
        QCOMPARE(text, caption);
        QVERIFY(w.shown(name));
    }

    // Of the two panels, graphframe goes with the graphs and chartframe with the grids. Both stay
    // hidden until a button is pressed.
    void startsInColourWithNeitherPanel() {
        Window w;
        QCOMPARE(w.find<QGroupBox>(QStringLiteral("Frame9"))->title(), "Printer Mode");
        QVERIFY(w.find<QRadioButton>(QStringLiteral("PrinterColor"))->isChecked());
        QVERIFY(!w.find<QRadioButton>(QStringLiteral("PrinterBW"))->isChecked());
        QCOMPARE(w.main->graphsTab()->printerMode(), PrinterMode::Colour);
        QVERIFY(!w.shown(QStringLiteral("graphframe")));
        QVERIFY(!w.shown(QStringLiteral("chartframe")));
    }

    // Points are checked as (speed number, value, colour) triples.
    void graphButtonsDrawTheSelectedSurvey_data() {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("button");
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<QList<int>>("points");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("picture");
        // Pace 21.5 to 31.5, 85th percentile 26 (its bar three times as high);
        // the vehicle at 120 lies beyond the 100 points of an MPH survey.
        QTest::newRow("speed, MPH")
            << "031403-A"
            << "cmd_speed_graph" << ReportKind::Percent85Graph << 100
            << QList<int>{20, 0, 11, 23, 2, 10, 25, 3, 10, 26, 3, 12, 31, 1, 10, 100, 0, 11}
            << QStringList() << "85th Percentile & Pace for Batch #031403-A"
            << speedGraphPictureSize();
        // The two vehicles at 60 sit on the 85th percentile, so their bar is 2 x 3 = 6 in colour
        // 12. The one at 120 lies outside the pace of 55 to 65 and gets colour 11; it is drawn
        // here because a KPH survey has 150 points.
        QTest::newRow("speed, KPH")
            << "031403-K"
            << "cmd_speed_graph" << ReportKind::Percent85Graph << 150
            << QList<int>{60, 6, 12, 120, 1, 11, 150, 0, 11} << QStringList()
            << "85th Percentile & Pace for Batch #031403-K" << speedGraphPictureSize();
        // One bar per measured speed; limit 025: below, at, above.
        QTest::newRow("volume") << "031403-A"
                                << "cmd_traffic_volume" << ReportKind::SpeedComparison << 5
                                << QList<int>{1, 2, 10, 2, 3, 0, 3, 1, 12, 4, 1, 12, 5, 1, 12}
                                << QStringList{"23", "25", "26", "31", "120"}
                                << "Vehicle Speed Comparison for Batch #031403-A"
                                << volumeGraphPictureSize();
    }
    // Follows one button press through all its effects: the chart model, the report kind kept for
    // printing, the visible panel, the reset button and the clipboard picture.
    void graphButtonsDrawTheSelectedSurvey() {
        QFETCH(QString, batch);
        QFETCH(QString, button);
        QFETCH(ReportKind, kind);
        QFETCH(int, pointCount);
        QFETCH(QList<int>, points);
        QFETCH(QStringList, labels);
        QFETCH(QString, title);
        QFETCH(QSize, picture);
        Window w;
        w.addSurveys();
        w.select(batch);
        w.click(QStringLiteral("cmd_15min_grid"));       // the grid gives way to the graph
        QPushButton reset(QStringLiteral("R E S E T"));  // stands in for the import tab's
        w.main->graphsTab()->setResetButton(&reset);
        // Disabled after the grid was built, so finding it enabled at the end proves that drawing
        // the graph did it.
        reset.setEnabled(false);

        w.click(button);
        QCOMPARE(w.messenger.texts(), QStringList());
        const ChartModel& chart = w.chart();
        QCOMPARE(int(chart.points.size()), pointCount);
        QCOMPARE(pointsLike(chart, points), points);
        // The rows for the speed graph leave the labels empty and skip this check; the volume row
        // needs its five speeds as labels, in ascending order.
        if (!labels.isEmpty()) {
            QStringList shown;
            for (const ChartPoint& p : chart.points) {
                shown << p.label;
            }
            QCOMPARE(shown, labels);
        }
        QCOMPARE(chart.title, title);
        QCOMPARE(w.app->shared().reportKind, kind);
        QVERIFY(w.shown(QStringLiteral("graphframe")));
        QVERIFY(!w.shown(QStringLiteral("chartframe")));
        QVERIFY(reset.isEnabled());
        // The report's chart box gets the picture at its full resolution.
        const QImage copied = clipboardImage();
        QCOMPARE(copied.size(), picture);
        // The expected picture is rendered from the same model at the same size. It is converted
        // first because QImage equality also depends on the pixel format, and the clipboard may
        // return another one.
        QCOMPARE(copied, renderChartImage(chart, picture).convertToFormat(copied.format()));
    }

    // The mode redraws the graph of the last choice: the speed graph after
    // its own button, the volume graph after anything else.
    void printerModeRedrawsTheLastGraph_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("thenGrid");
        QTest::addColumn<QString>("titleStart");
        // The colours expected in laser mode. In the speed graph the pace bars change from 10 to
        // 7, while 11 and 12 stay. In the volume graph both 10 and 12 become 7, and the bar at the
        // limit keeps 0.
        QTest::addColumn<QList<int>>("laserPoints");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("speed graph")
            << "cmd_speed_graph" << false << "85th Percentile & Pace"
            << QList<int>{20, 0, 11, 23, 2, 7, 26, 3, 12, 31, 1, 7} << speedGraphPictureSize();
        QTest::newRow("volume graph")
            << "cmd_traffic_volume" << false << "Vehicle Speed Comparison"
            << QList<int>{1, 2, 7, 2, 3, 0, 3, 1, 7, 5, 1, 7} << volumeGraphPictureSize();
        // The grid is the later choice here, so the volume graph is drawn even though the speed
        // graph was the last one on the chart.
        QTest::newRow("speed graph, then a grid")
            << "cmd_speed_graph" << true << "Vehicle Speed Comparison"
            << QList<int>{1, 2, 7, 2, 3, 0, 3, 1, 7} << volumeGraphPictureSize();
    }
    void printerModeRedrawsTheLastGraph() {
        QFETCH(QString, button);
        QFETCH(bool, thenGrid);
        QFETCH(QString, titleStart);
        QFETCH(QList<int>, laserPoints);
        QFETCH(QSize, picture);
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-A"));
        w.click(button);
        if (thenGrid) {
            w.click(QStringLiteral("cmd_hour_grid"));
        }
        // Read after the optional grid, because a change of printer mode must redraw the chart
        // without switching panels. With the grid in front, the new graph is drawn in the hidden
        // panel.
        const bool graphShown = w.shown(QStringLiteral("graphframe"));
        // Overwrites the picture left by the button, so the size check below can pass only if the
        // mode change copies a new one.
        markClipboard();

        QTest::mouseClick(w.find(QStringLiteral("PrinterBW")), Qt::LeftButton);
        QCOMPARE(w.main->graphsTab()->printerMode(), PrinterMode::BlackAndWhite);
        QVERIFY(w.chart().title.startsWith(titleStart));
        QCOMPARE(pointsLike(w.chart(), laserPoints), laserPoints);
        QCOMPARE(clipboardImage().size(), picture);
        QCOMPARE(w.shown(QStringLiteral("graphframe")), graphShown);
        QCOMPARE(w.shown(QStringLiteral("chartframe")), thenGrid);

        // Back to colour: the colours and the picture follow.
        const ChartModel laser = w.chart();
        // Taken before the mode goes back, since the next click replaces the clipboard's picture
        // just as it replaces the chart.
        const QImage laserPicture = clipboardImage();
        QTest::mouseClick(w.find(QStringLiteral("PrinterColor")), Qt::LeftButton);
        QCOMPARE(w.main->graphsTab()->printerMode(), PrinterMode::Colour);
        QCOMPARE(w.chart().title, laser.title);
        // The title is the same but the points differ by their colours, for example 7 against 10
        // for the bar at 23.
        QVERIFY(w.chart().points != laser.points);
        QVERIFY(clipboardImage() != laserPicture);
        QVERIFY(w.messenger.messages().isEmpty());
    }

    // Nothing to draw: the message, and the chart and the clipboard keep the
    // last graph.
    void nothingToDrawKeepsTheChart_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("selection");
        QTest::newRow("speed, survey without vehicles") << "cmd_speed_graph"
                                                        << "031503-E";
        QTest::newRow("volume, survey without vehicles") << "cmd_traffic_volume"
                                                         << "031503-E";
        QTest::newRow("laser mode, survey without vehicles") << "PrinterBW"
                                                             << "031503-E";
        QTest::newRow("speed, no survey selected") << "cmd_speed_graph"
                                                   << "";
        QTest::newRow("volume, no survey selected") << "cmd_traffic_volume"
                                                    << "";
    }
    // With a selection, a graph of 031403-A is drawn first so that there is something to keep.
    // Without one, the chart has never been drawn and must still equal a default ChartModel.
    void nothingToDrawKeepsTheChart() {
        QFETCH(QString, button);
        QFETCH(QString, selection);
        Window w;
        w.addSurveys();
        ChartModel before;
        if (!selection.isEmpty()) {
            w.select(QStringLiteral("031403-A"));
            w.click(QStringLiteral("cmd_traffic_volume"));
            before = w.chart();
            w.select(selection);
        }
        markClipboard();
        // Read back from the clipboard rather than kept from the marker itself, so both sides of
        // the later comparison have passed through the same conversion.
        const QImage marker = clipboardImage();

        w.click(button);
        QCOMPARE(w.messenger.texts(), QStringList{kEmpty});
        QCOMPARE(w.messenger.messages().first().title, QString());
        QCOMPARE(w.messenger.messages().first().buttons, MessageButtons::Ok);
        QCOMPARE(w.chart(), before);
        QCOMPARE(clipboardImage(), marker);
        // A null override cursor means that any busy cursor set for the drawing was taken back on
        // this path too.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void unopenableDatabaseNamesTheFailure() {
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-A"));
        // Removed only after the survey was chosen, because the selection itself reads the
        // database. The failure then falls on the graph button alone.
        QVERIFY(QFile::remove(w.folder.databasePath()));
        w.click(QStringLiteral("cmd_speed_graph"));
        QCOMPARE(w.messenger.messages().size(), 1);
        QVERIFY(w.messenger.lastText().startsWith(QStringLiteral("The graph could not be drawn.")));
        QVERIFY(w.messenger.lastText().contains(QStringLiteral("vimbel.mdb")));
        QVERIFY(w.chart().points.empty());
        // Opening a database can create a missing file. The attempt must not leave a new, empty
        // one behind in place of the lost surveys.
        QVERIFY(!QFile::exists(w.folder.databasePath()));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A table that is built but cannot be read back (this Breakdown has no
    // ID to order its rows by) shows no rows, and the operator is told why.
    void unreadableFlowTableIsReported() {
        Window w;
        w.addSurveys();
        {
            // The block ends this handle's life before the window builds its table, so the altered
            // schema is in place by then.
            Database d = w.db();
            d.exec(QStringLiteral("DROP TABLE Breakdown"));
            d.exec(
                QStringLiteral("CREATE TABLE Breakdown (cDate TEXT, cTime TEXT, "
                               "cCount TEXT, cHourTotal TEXT)"));
        }
        w.select(QStringLiteral("031403-A"));
        w.click(QStringLiteral("cmd_15min_grid"));
        QCOMPARE(w.find<QTableView>(QStringLiteral("flex1"))->model()->rowCount(), 0);
        QCOMPARE(w.messenger.messages().size(), 1);
        QVERIFY2(w.messenger.lastText().startsWith(
                     QStringLiteral("The traffic flow table could not be read.\n")),
                 qPrintable(w.messenger.lastText()));
        QVERIFY2(w.messenger.lastText().contains(QStringLiteral("ID")),
                 qPrintable(w.messenger.lastText()));
    }

    void printGraphAsksForThePreview_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<std::optional<ReportKind>>("kind");
        QTest::newRow("nothing chosen") << "" << std::optional<ReportKind>();
        QTest::newRow("after the speed graph")
            << "cmd_speed_graph" << std::optional<ReportKind>(ReportKind::Percent85Graph);
        QTest::newRow("after the hour grid")
            << "cmd_hour_grid" << std::optional<ReportKind>(ReportKind::ReportHour);
    }
    // Pressing the print button asks for the preview once, locks the main window and leaves both
    // the report kind and the chart as they were. With nothing chosen before, the kind stays empty
    // rather than taking a default.
    void printGraphAsksForThePreview() {
        QFETCH(QString, before);
        QFETCH(std::optional<ReportKind>, kind);
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-A"));
        if (!before.isEmpty()) {
            w.click(before);
        }
        const ChartModel drawn = w.chart();
        // The spy must exist before the click, as it records only signals sent after it was
        // connected.
        QSignalSpy preview(w.main->graphsTab(), &GraphsTab::previewRequested);
        w.click(QStringLiteral("Command12"));
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.first().first().toBool(), true);
        QVERIFY(!w.main->isEnabled());
        QVERIFY(w.app->shared().reportKind == kind);
        QCOMPARE(w.chart(), drawn);
    }

    // The report choice on tab 2 draws the graph its report takes from the
    // clipboard, before the preview is asked for.
    void reportChoiceDrawsItsGraph_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("85th percentile")
            << "85th Percentile Report"
            << "85th Percentile & Pace for Batch #031403-A" << speedGraphPictureSize();
        QTest::newRow("traffic flow")
            << "Traffic Flow Report"
            << "Vehicle Speed Comparison for Batch #031403-A" << volumeGraphPictureSize();
    }
    void reportChoiceDrawsItsGraph() {
        QFETCH(QString, choice);
        QFETCH(QString, title);
        QFETCH(QSize, picture);
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-A"));
        // select() ends on the graphs tab, while the report choice and its button belong to the
        // second one.
        w.main->tabs()->setCurrentIndex(1);
        // Enters the choice as typed text, without picking an entry from the list.
        w.find<QComboBox>(QStringLiteral("Print_choice"))->setEditText(choice);
        w.click(QStringLiteral("PrintReport"));
        QCOMPARE(w.chart().title, title);
        QCOMPARE(clipboardImage().size(), picture);
        QVERIFY(w.main->isEnabled());
        QVERIFY(w.messenger.messages().isEmpty());
    }

    // A graph report places the selected survey's own chart in its current
    // printer mode: the clipboard's picture only when the graphs tab made
    // it for just that, otherwise the chart drawn afresh; a survey without
    // vehicles gets an empty box.
    void graphReportPlacesOnlyThisSurveysChart_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("clipboard holds a foreign picture") << "cmd_speed_graph"
                                                           << "foreign";
        QTest::newRow("holds another survey's chart") << "cmd_speed_graph"
                                                      << "other survey";
        QTest::newRow("holds this survey's chart in the other printer mode") << "cmd_speed_graph"
                                                                             << "other mode";
        QTest::newRow("holds this survey's chart") << "cmd_speed_graph"
                                                   << "this survey";
        QTest::newRow("volume: holds another survey's chart") << "cmd_traffic_volume"
                                                              << "other survey";
        QTest::newRow("volume: clipboard emptied") << "cmd_traffic_volume"
                                                   << "empty";
        QTest::newRow("empty survey, another survey's chart on the clipboard") << "cmd_speed_graph"
                                                                               << "empty survey";
        QTest::newRow("volume: empty survey, another survey's chart on the clipboard")
            << "cmd_traffic_volume"
            << "empty survey";
    }
    // Draws a chart of 031403-A, puts the clipboard into the state the row names, then prints.
    // Whatever the clipboard holds, the page must show the expected picture, which is rendered
    // here independently of it.
    void graphReportPlacesOnlyThisSurveysChart() {
        QFETCH(QString, button);
        QFETCH(QString, clipboard);
        const QSize size = button == QLatin1String("cmd_speed_graph") ? speedGraphPictureSize()
                                                                      : volumeGraphPictureSize();
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-A"));
        w.click(button);
        // Rendered before the clipboard is changed, while the chart still shows 031403-A in
        // colour. Only the printer mode and empty survey cases replace it below.
        QImage expected = renderChartImage(w.chart(), size);
        QClipboard* board = QGuiApplication::clipboard();
        if (clipboard == QLatin1String("foreign")) {
            markClipboard();
        } else if (clipboard == QLatin1String("empty")) {
            board->clear();
        } else if (clipboard == QLatin1String("other survey")) {
            w.select(QStringLiteral("031403-K"));
            w.click(button);
            // Selecting 031403-A again draws nothing, so chart and clipboard both still hold
            // 031403-K when the report is printed.
            w.select(QStringLiteral("031403-A"));
        } else if (clipboard == QLatin1String("other mode")) {
            // The colour chart, put back after the laser chart replaced it.
            const QImage colour = board->image();
            // The mark the graphs tab stores beside its picture. It is saved together with the
            // picture because the mode change below replaces both; without it the restored picture
            // would count as a foreign one.
            const QByteArray mark = board->mimeData()->data(QString::fromLatin1(kChartMarkFormat));
            QTest::mouseClick(w.find(QStringLiteral("PrinterBW")), Qt::LeftButton);
            expected = renderChartImage(w.chart(), size);
            // Not deleted here: setMimeData() hands the object over to the clipboard.
            auto* data = new QMimeData;
            data->setImageData(colour);
            data->setData(QString::fromLatin1(kChartMarkFormat), mark);
            board->setMimeData(data);
        } else if (clipboard == QLatin1String("empty survey")) {
            w.select(QStringLiteral("031503-E"));
            w.click(button);  // nothing to draw: the clipboard keeps 031403-A's chart
            // This message comes from the graph button. Printing afterwards must not add a second
            // one, which the count at the end checks.
            QCOMPARE(w.messenger.texts(), QStringList{kEmpty});
            expected = QImage();
        }

        const Document* page = printGraph(w);
        QVERIFY(page != nullptr);
        const QImage placed = pagePicture(*page);
        // Compared first, so an empty box where a chart belongs, or the reverse, fails before any
        // pixels are looked at.
        QCOMPARE(placed.isNull(), expected.isNull());
        if (!expected.isNull()) {
            QCOMPARE(placed.convertToFormat(QImage::Format_RGB32),
                     expected.convertToFormat(QImage::Format_RGB32));
        }
        // The report drew nothing outside the preview.
        QCOMPARE(w.messenger.messages().size(), clipboard == QLatin1String("empty survey") ? 1 : 0);
    }

    // A flow report reached through "Print Graph /Chart" prints the table of
    // the survey selected now, whatever table was built before.
    void flowReportPrintsOnlyTheSelectedSurveysRows_data() {
        QTest::addColumn<QString>("grid");
        QTest::newRow("15 minutes") << "cmd_15min_grid";
        QTest::newRow("hours") << "cmd_hour_grid";
    }
    void flowReportPrintsOnlyTheSelectedSurveysRows() {
        QFETCH(QString, grid);
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-K"));
        w.click(grid);
        // The rows of 031403-K as stored right after its own grid was built; they are what the
        // printed page must show in the end.
        const std::vector<BreakdownRow> own = readBreakdown(w.db());
        w.select(QStringLiteral("031403-A"));
        w.click(grid);
        // Makes sure the stored table now holds other rows. If the two surveys gave equal tables,
        // the final comparison would prove nothing.
        QVERIFY(readBreakdown(w.db()) != own);

        // No grid button is pressed after this, so the print button itself has to see that the
        // table matches the new selection.
        w.select(QStringLiteral("031403-K"));
        const Document* page = printGraph(w);
        QVERIFY(page != nullptr);
        QVERIFY(findText(*page, QStringLiteral("Batch Number: 031403-K")));
        QCOMPARE(bodyCells(*page), shownRows(own));
        QVERIFY(w.messenger.messages().isEmpty());
    }

    // Without a survey there is no table to print: the message, no preview.
    void flowReportWithoutASurveyIsRefused() {
        Window w;
        w.addSurveys();
        {
            // A table some earlier session built and left behind.
            ShownSurvey earlier;
            earlier.batchChoice = QStringLiteral("031403-A");
            earlier.selected = true;
            earlier.summary.startDate = QStringLiteral("03/14/03");
            earlier.summary.startTime = QStringLiteral("08:00 AM");
            earlier.summary.stopDate = QStringLiteral("03/14/03");
            earlier.summary.stopTime = QStringLiteral("09:00 AM");
            Database db = w.db();
            // Fills the table directly, past the window, so rows exist although no survey is
            // selected in this session. The refusal must therefore depend on the selection and not
            // on an empty table.
            buildQuarterHourTable(db, flowSpanOf(earlier));
        }
        w.main->tabs()->setCurrentIndex(2);
        w.click(QStringLiteral("cmd_15min_grid"));
        QCOMPARE(w.messenger.texts(), QStringList{kEmpty});
        w.click(QStringLiteral("Command12"));
        // The grid button and the print button each give the message once. The extra parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(w.messenger.texts(), (QStringList{kEmpty, kEmpty}));
        // Both outcomes are accepted: a preview that was never created and one that exists but
        // isn't on screen.
        QVERIFY(w.app->preview() == nullptr || !w.app->preview()->isVisible());
        QVERIFY(w.main->isEnabled());
    }

    // A picture of the tab for a person to look at; the 85th-percentile bar
    // (light red) must be on it.
    void tabShowsTheBars() {
        Window w;
        w.addSurveys();
        w.select(QStringLiteral("031403-A"));
        w.click(QStringLiteral("cmd_speed_graph"));
        const QImage tab = w.main->graphsTab()->grab().toImage();
        // Written next to the test program and replaced on each run. A folder that can't be
        // written to fails the test.
        QVERIFY(tab.save(QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("graphs_tab.png"))));
        // Only the chart is searched, so red elsewhere on the tab can't pass for the bar.
        const QImage chart = w.find(QStringLiteral("Graph1"))->grab().toImage();
        bool red = false;
        for (int y = 0; y < chart.height() && !red; ++y) {
            for (int x = 0; x < chart.width() && !red; ++x) {
                // An exact match is required, so the bar must have at least one pixel in the pure
                // palette colour. Both loops stop at the first one found.
                red = chart.pixelColor(x, y) == paletteColour(palette::LightRed);
            }
        }
        QVERIFY(red);
    }
};

// Supplies main() with the application object the widgets need. The moc include has to come after
// the class, because Q_OBJECT is used in a source file and the generated code needs the full
// definition.
QTEST_MAIN(GraphsTabTest)
#include "test_graphs_tab.moc"
