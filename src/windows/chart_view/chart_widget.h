// The graphs tab's chart: a window that paints its ChartModel with the same
// painter as the clipboard picture and the report pages.
#pragma once

#include "graphs/chart_model.h"
#include "graphs/chart_painter.h"

#include <QWidget>

namespace vimbel {

class ChartWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ChartWidget(QWidget* parent = nullptr);

    void setModel(ChartModel model);
    const ChartModel& model() const { return model_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ChartModel model_;
};

}  // namespace vimbel
