// Tab 3, "View Graphs": the two survey graphs with their printer mode, the
// traffic-flow grid, and the button that prints the last choice.
#pragma once

#include "base/report_kind.h"
#include "graphs/chart_model.h"
#include "graphs/survey_graph.h"
#include "stats/shown_survey.h"
#include "ui/csv_export.h"
#include "ui/data_sources.h"
#include "ui/flow_table.h"
#include "ui/tab_page.h"
#include "ui/window_context.h"

#include <QPointer>

class QFrame;
class QPushButton;
class QRadioButton;
class QTableView;

namespace vimbel {

class BreakdownModel;
class ChartWidget;

class GraphsTab : public TabPage {
    Q_OBJECT
  public:
    GraphsTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

    // The import tab's "R E S E T", which must wait while a grid is built.
    void setResetButton(QWidget* button) { reset_ = button; }

    QFrame* graphFrame() const { return graphFrame_; }
    QFrame* chartFrame() const { return chartFrame_; }
    QTableView* grid() const { return grid_; }
    ChartWidget* chart() const { return chart_; }

    // The colours both graphs and the 85th percentile report are drawn in,
    // as the option buttons stand.
    PrinterMode printerMode() const;

    // The grid buttons' work: show the grid, build the table, lay out the grid.
    void showFlowGrid(FlowBins bins);
    // The report choice rebuilds the rows behind a hidden chart.
    void hideChart();
    // "Save Table (CSV)...": the grid's rows into a file the operator names.
    void saveTable();
    void setFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }

    // The speed distribution graph of the selected survey into Graph1 and
    // onto the clipboard for the 85th percentile report. False when nothing
    // was drawn (no vehicles, no survey, or a database that failed); the
    // chart then keeps what it showed.
    bool percent85();
    // The traffic volume graph, likewise, for the speed comparison report.
    bool trafficFlowGraph();

  signals:
    // "Print Graph /Chart": the preview is to build the report of the last
    // choice; the main window is already disabled.
    void previewRequested(bool disableMain);

  private:
    void buildGraphControls();
    // A graph button: its report becomes the last choice, its graph is drawn.
    void showGraph(ReportKind kind);
    void redrawForPrinterMode();
    void printGraph();
    bool drawGraph(SurveyGraph graph);

    WindowContext& context_;
    DataSources data_;
    QPointer<QWidget> reset_;
    QFrame* graphFrame_ = nullptr;
    QFrame* chartFrame_ = nullptr;
    ChartWidget* chart_ = nullptr;
    QTableView* grid_ = nullptr;
    BreakdownModel* model_ = nullptr;
    QPushButton* speedButton_ = nullptr;
    QPushButton* volumeButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QRadioButton* printerBW_ = nullptr;
    QRadioButton* printerColor_ = nullptr;
    SaveFileChooser chooseFile_ = askCsvFileName;
};

}  // namespace vimbel
