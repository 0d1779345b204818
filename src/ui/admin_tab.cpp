#include "admin_tab.h"

#include <QPushButton>

namespace vimbel {

AdminTab::AdminTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame5"), QColor(220, 210, 190), parent),
      context_(context),
      data_(data) {
    addCloseButton(QStringLiteral("Command11"));
    // A second "Close" on the tab itself, at nearly the same spot, in front
    // of the panel.
    addCloseButton(QStringLiteral("Command6"), this)->raise();
}

}  // namespace vimbel
