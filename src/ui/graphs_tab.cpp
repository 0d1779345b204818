#include "graphs_tab.h"

namespace vimbel {

GraphsTab::GraphsTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame4"), QColor(220, 210, 190), parent),
      context_(context),
      data_(data) {
    addCloseButton(QStringLiteral("Command5"));
}

}  // namespace vimbel
