#include "ui/graphs_tab.h"

#include "chart_view/chart_widget.h"
#include "graphs/speed_histogram.h"
#include "graphs/survey_graph.h"
#include "reports/report_kinds.h"
#include "stats/stored_survey.h"
#include "ui/breakdown_model.h"
#include "window_base/busy_pointer.h"
#include "window_base/keyboard.h"
#include "window_base/twips.h"

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vimbel {

namespace {

QPushButton* addButton(QWidget* panel, const QString& name, const QString& caption, int top) {
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    placeTwips(button, 240, top, 1935, 435);
    return button;
}

}  // namespace

GraphsTab::GraphsTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame4"), QColor(220, 210, 190), parent),
      context_(context),
      data_(data) {
    // The graph and the grid share one place; the buttons show one of them.
    graphFrame_ = new QFrame(panel());
    graphFrame_->setObjectName(QStringLiteral("graphframe"));
    placeTwips(graphFrame_, 2280, 360, 8295, 5910);
    graphFrame_->hide();
    chart_ = new ChartWidget(graphFrame_);
    chart_->setObjectName(QStringLiteral("Graph1"));
    chart_->setAccessibleName(QStringLiteral("Survey Graph"));
    placeTwips(chart_, 472, 262, 7350, 5385);

    chartFrame_ = new QFrame(panel());
    chartFrame_->setObjectName(QStringLiteral("chartframe"));
    placeTwips(chartFrame_, 2280, 360, 8295, 5910);
    chartFrame_->hide();
    grid_ = new QTableView(chartFrame_);
    grid_->setObjectName(QStringLiteral("flex1"));
    grid_->setAccessibleName(QStringLiteral("Traffic Flow Table"));
    // The arrows go from cell to cell; Tab goes on to the next control.
    grid_->setTabKeyNavigation(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    model_ = new BreakdownModel(data_.flowTable, context_.messenger, this);
    grid_->setModel(model_);
    auto* layout = new QVBoxLayout(chartFrame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    auto* save = new QPushButton(QStringLiteral("&Save Table (CSV)..."), chartFrame_);
    save->setObjectName(QStringLiteral("SaveTableCsv"));
    layout->addWidget(save, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, &GraphsTab::saveTable);

    QPushButton* quarter = addButton(panel(), QStringLiteral("cmd_15min_grid"),
                                     QStringLiteral("&15 Min Traffic Flow"), 2760);
    QPushButton* hour = addButton(panel(), QStringLiteral("cmd_hour_grid"),
                                  QStringLiteral("&HourTraffic Flow"), 3240);
    hour->setAccessibleName(QStringLiteral("Hour Traffic Flow"));
    connect(quarter, &QPushButton::clicked, this, [this] { showFlowGrid(FlowBins::QuarterHour); });
    connect(hour, &QPushButton::clicked, this, [this] { showFlowGrid(FlowBins::Hour); });
    buildGraphControls();
    // Made last, so that it comes last in the window it is shown in.
    QPushButton* close = addCloseButton(QStringLiteral("Command5"));
    // The buttons on the left top to bottom, then the table shown on the
    // right; "Close" last.
    setTabChain({speedButton_, volumeButton_, printerBW_, printerColor_, quarter, hour,
                 printButton_, grid_, save, close});
}

void GraphsTab::buildGraphControls() {
    speedButton_ = addButton(panel(), QStringLiteral("cmd_speed_graph"),
                             QStringLiteral("&85th Percentile"), 600);
    volumeButton_ = addButton(panel(), QStringLiteral("cmd_traffic_volume"),
                              QStringLiteral("&Traffic Volume"), 1080);
    connect(speedButton_, &QPushButton::clicked, this,
            [this] { showGraph(ReportKind::Percent85Graph); });
    connect(volumeButton_, &QPushButton::clicked, this,
            [this] { showGraph(ReportKind::SpeedComparison); });

    auto* mode = new QGroupBox(QStringLiteral("Printer Mode"), panel());
    mode->setObjectName(QStringLiteral("Frame9"));
    placeTwips(mode, 240, 1560, 1935, 1080);
    // "&&" shows as one "&"; the single one marks L as the shortcut key.
    printerBW_ = new QRadioButton(QStringLiteral("&Laser (B&&W)"), mode);
    printerBW_->setObjectName(QStringLiteral("PrinterBW"));
    placeTwips(printerBW_, 120, 300, 1695, 300);
    printerColor_ = new QRadioButton(QStringLiteral("&Color Printer"), mode);
    printerColor_->setObjectName(QStringLiteral("PrinterColor"));
    placeTwips(printerColor_, 120, 660, 1695, 300);
    printerColor_->setChecked(true);
    connect(printerBW_, &QRadioButton::clicked, this, &GraphsTab::redrawForPrinterMode);
    connect(printerColor_, &QRadioButton::clicked, this, &GraphsTab::redrawForPrinterMode);

    auto* hint =
        new QLabel(QStringLiteral(" Click to choose      type of graph            wanted.  "
                                  "       Data taken from  \"Process Data\" Tab"),
                   panel());
    hint->setObjectName(QStringLiteral("Label37"));
    hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    placeTwips(hint, 240, 3840, 1935, 1380);

    printButton_ = addButton(panel(), QStringLiteral("Command12"),
                             QStringLiteral("&Print Graph /Chart"), 5400);
    printButton_->setAccessibleName(QStringLiteral("Print Graph / Chart"));
    pressOnKeys(printButton_, QKeySequence::Print);
    connect(printButton_, &QPushButton::clicked, this, &GraphsTab::printGraph);
}

PrinterMode GraphsTab::printerMode() const {
    return printerBW_->isChecked() ? PrinterMode::BlackAndWhite : PrinterMode::Colour;
}

void GraphsTab::showGraph(ReportKind kind) {
    if (reset_) {
        reset_->setEnabled(true);
    }
    context_.shared.reportKind = kind;
    chartFrame_->hide();
    graphFrame_->show();
    drawGraph(reportKindRow(kind).graph.value_or(SurveyGraph::TrafficVolume));
}

void GraphsTab::redrawForPrinterMode() {
    // The picture on the clipboard follows the mode, so the report printed
    // next gets the colours just chosen; the panels stay as they are. After
    // any other choice than the 85th percentile graph (a grid, a report of
    // tab 2 or 4) the traffic volume graph is the one redrawn.
    const std::optional<ReportKind> kind = context_.shared.reportKind;
    if (kind && reportKindRow(*kind).graph == SurveyGraph::SpeedDistribution) {
        percent85();
    } else {
        trafficFlowGraph();
    }
}

void GraphsTab::printGraph() {
    // Whatever was chosen last decides the report; nothing is drawn here.
    // The reports themselves make sure that the chart and the flow rows on
    // the page are the selected survey's.
    const std::optional<ReportKind> kind = context_.shared.reportKind;
    if (kind && reportKindRow(*kind).bins && !context_.shownSurvey().selected) {
        context_.messenger.inform(noSurveyMessage());
        return;
    }
    window()->setEnabled(false);
    emit previewRequested(true);
}

bool GraphsTab::percent85() {
    return drawGraph(SurveyGraph::SpeedDistribution);
}

bool GraphsTab::trafficFlowGraph() {
    return drawGraph(SurveyGraph::TrafficVolume);
}

bool GraphsTab::drawGraph(SurveyGraph graph) {
    const ShownSurvey shown = context_.shownSurvey();
    BusyPointer busy;
    std::optional<ChartModel> model;
    try {
        const Database db = Database::open(context_.shared.databasePath);
        model = buildSurveyGraph(db, shown, graph);
    } catch (const StoreError& e) {
        busy.restore();
        context_.messenger.inform(
            QStringLiteral("The graph could not be drawn.\n%1").arg(e.message()));
        return false;
    }
    if (!model) {
        busy.restore();
        context_.messenger.inform(noSurveyMessage());
        return false;
    }
    chart_->setModel(*model);
    // Marked, so that a report takes the picture only for this survey,
    // graph and mode.
    copyChartPicture(*model, surveyGraphPictureSize(graph),
                     surveyGraphMark(context_.shared.databasePath, shown, graph));
    chart_->show();
    return true;
}

void GraphsTab::saveTable() {
    const ShownSurvey shown = context_.shownSurvey();
    const QString suggested =
        (shown.selected ? shown.batchChoice + u'-' : QString()) + QStringLiteral("flow.csv");
    const QString path = chooseFile_(this, QStringLiteral("Save Table (CSV)"),
                                     QDir(context_.appFolder).filePath(suggested));
    if (!path.isEmpty()) {
        saveCsvTable(context_, path, tableOfModel(*model_));
    }
}

void GraphsTab::hideChart() {
    graphFrame_->hide();
}

void GraphsTab::showFlowGrid(FlowBins bins) {
    graphFrame_->hide();
    chartFrame_->show();
    if (reset_) {
        reset_->setEnabled(false);
    }
    context_.shared.reportKind = flowReportKind(bins);
    rebuildFlowTable(context_, context_.shownSurvey(), bins, data_.flowTable);
    if (reset_) {
        reset_->setEnabled(true);
    }
    grid_->setColumnWidth(1, twipsToPixels(1200));
    if (bins == FlowBins::QuarterHour) {
        model_->setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The hour table keeps "Hour Total" over its day subtotals.
    model_->setHeaderTexts(flowTableCaptions());
}

}  // namespace vimbel
