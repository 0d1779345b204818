/*
 * Sets up the reports page with its title and close button; the context and data sources are
 * stored for the tab's use.
 */
#include "reports_tab.h"

namespace vimbel {

ReportsTab::ReportsTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame2"), QColor(220, 210, 190), parent),
      context_(context),
      data_(data) {
    addTitle(QStringLiteral("Label21"), QStringLiteral("Vimbel Data Reporter"), 12,
             QColor(128, 64, 0));
    addCloseButton(QStringLiteral("Command4"));
}

}  // namespace vimbel
