#include "import_tab.h"

#include "twips.h"

#include <QLabel>

namespace vimbel {

ImportTab::ImportTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame1"), QColor(191, 183, 160), parent),
      context_(context),
      data_(data) {
    addTitle(QStringLiteral("Label5"),
             QStringLiteral("Sign Data Import and Pre-Process to Database"), 12,
             QColor(128, 64, 0));
    auto* revision = new QLabel(QStringLiteral(" Rev 2.0.3"), panel());
    revision->setObjectName(QStringLiteral("Label39"));
    revision->move(twipsToPixels(120), twipsToPixels(420));
}

}  // namespace vimbel
