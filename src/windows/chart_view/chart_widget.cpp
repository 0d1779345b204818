/*
 * Holds the chart's data and paints it over the whole widget; a new model only schedules the
 * repaint, which Qt runs later.
 */
#include "chart_view/chart_widget.h"

#include <QPainter>

namespace vimbel {

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartWidget::setModel(ChartModel model) {
    model_ = std::move(model);
    update();
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChart(painter, QRectF(rect()), model_);
}

}  // namespace vimbel
