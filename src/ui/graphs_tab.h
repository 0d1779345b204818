// Tab 3, "View Graphs": the graph panel and the traffic-flow grid of the
// survey selected on the reports tab.
#pragma once

#include "csv_export.h"
#include "data_sources.h"
#include "flow_table.h"
#include "shown_survey.h"
#include "tab_page.h"
#include "window_context.h"

#include <QPointer>
#include <functional>

class QFrame;
class QTableView;

namespace vimbel {

class BreakdownModel;

class GraphsTab : public TabPage {
    Q_OBJECT
  public:
    GraphsTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

    // Where the selected survey comes from (the reports tab).
    void setSurveySource(std::function<ShownSurvey()> source) { survey_ = std::move(source); }
    // The import tab's "R E S E T", which must wait while a grid is built.
    void setResetButton(QWidget* button) { reset_ = button; }

    QFrame* graphFrame() const { return graphFrame_; }
    QFrame* chartFrame() const { return chartFrame_; }
    QTableView* grid() const { return grid_; }

    // The grid buttons' work: show the grid, build the table, lay out the grid.
    void showFlowGrid(FlowBins bins);
    // The report choice rebuilds the rows behind a hidden chart.
    void hideChart();
    // "Save Table (CSV)...": the grid's rows into a file the operator names.
    void saveTable();
    void setFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }

  private:
    ShownSurvey survey() const { return survey_ ? survey_() : ShownSurvey(); }

    WindowContext& context_;
    DataSources data_;
    std::function<ShownSurvey()> survey_;
    QPointer<QWidget> reset_;
    QFrame* graphFrame_ = nullptr;
    QFrame* chartFrame_ = nullptr;
    QTableView* grid_ = nullptr;
    BreakdownModel* model_ = nullptr;
    SaveFileChooser chooseFile_ = askCsvFileName;
};

}  // namespace vimbel
