/*
 * Lays out the tab where the traffic-flow grid and a graph frame share one rectangle, and fills
 * the grid on request. A flow button leads to showFlowGrid(), which shows the grid, has
 * rebuildFlowTable() rebuild the rows and re-read the data6 cursor, and then dresses the columns.
 * The model is built on that same cursor, and saveTable() exports the model, so grid and file
 * share one source.
 */
#include "graphs_tab.h"

#include "breakdown_model.h"
#include "twips.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vimbel {

namespace {

// Only the top varies: 2760 plus the height of 435 ends at 3195, which leaves 45 twips before the
// next button at 3240.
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
    addCloseButton(QStringLiteral("Command5"));

    // The graph and the grid share one place; the buttons show one of them.
    graphFrame_ = new QFrame(panel());
    graphFrame_->setObjectName(QStringLiteral("graphframe"));
    placeTwips(graphFrame_, 2280, 360, 8295, 5910);
    graphFrame_->hide();

    chartFrame_ = new QFrame(panel());
    chartFrame_->setObjectName(QStringLiteral("chartframe"));
    placeTwips(chartFrame_, 2280, 360, 8295, 5910);
    chartFrame_->hide();
    grid_ = new QTableView(chartFrame_);
    grid_->setObjectName(QStringLiteral("flex1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    model_ = new BreakdownModel(data_.data6, this);
    grid_->setModel(model_);
    auto* layout = new QVBoxLayout(chartFrame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    auto* save = new QPushButton(QStringLiteral("Save Table (CSV)..."), chartFrame_);
    save->setObjectName(QStringLiteral("SaveTableCsv"));
    layout->addWidget(save, 0, Qt::AlignRight);
    connect(save, &QPushButton::clicked, this, &GraphsTab::saveTable);

    QPushButton* quarter = addButton(panel(), QStringLiteral("cmd_15min_grid"),
                                     QStringLiteral("15 Min Traffic Flow"), 2760);
    QPushButton* hour = addButton(panel(), QStringLiteral("cmd_hour_grid"),
                                  QStringLiteral("HourTraffic Flow"), 3240);
    connect(quarter, &QPushButton::clicked, this, [this] { showFlowGrid(FlowBins::QuarterHour); });
    connect(hour, &QPushButton::clicked, this, [this] { showFlowGrid(FlowBins::Hour); });
}

void GraphsTab::saveTable() {
    const ShownSurvey shown = survey();
    // A selected batch "A1" suggests "A1-flow.csv"; without a selection it is plain "flow.csv".
    const QString suggested =
        (shown.selected ? shown.batchChoice + u'-' : QString()) + QStringLiteral("flow.csv");
    const QString path = chooseFile_(this, QStringLiteral("Save Table (CSV)"),
                                     QDir(context_.appFolder).filePath(suggested));
    // An empty path counts as no file chosen, and nothing is written.
    if (!path.isEmpty()) {
        saveCsvTable(context_, path, tableOfModel(*model_));
    }
}

// Hides the graph frame alone; the grid in chartFrame_ stays as it is.
void GraphsTab::hideChart() {
    graphFrame_->hide();
}

void GraphsTab::showFlowGrid(FlowBins bins) {
    graphFrame_->hide();
    chartFrame_->show();
    // reset_ may be null, hence the checks; when present it is disabled for the length of the
    // rebuild.
    if (reset_) {
        reset_->setEnabled(false);
    }
    // Recorded before the build, so the kind changes even when no survey is selected: 4 for
    // quarter hours, 5 for hours.
    context_.shared.reportKind = bins == FlowBins::QuarterHour ? 4 : 5;
    // The result is not needed: rebuildFlowTable() shows its own message on failure, and the
    // columns are dressed either way.
    rebuildFlowTable(context_, survey(), bins, data_.data6);
    if (reset_) {
        reset_->setEnabled(true);
    }
    grid_->setColumnWidth(1, twipsToPixels(1200));
    if (bins == FlowBins::QuarterHour) {
        model_->setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The hour table keeps "Hour Total" over its day subtotals.
    model_->setHeaderTexts({QStringLiteral("Date"), QStringLiteral("Time Span"),
                            QStringLiteral("Veh Count"), QStringLiteral("Hour Total")});
}

}  // namespace vimbel
