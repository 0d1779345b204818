#include "import_tab.h"

#include "finish_panel.h"
#include "modify_frame.h"
#include "twips.h"

#include <QLabel>

namespace vimbel {

ImportTab::ImportTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame1"), QColor(191, 183, 160), parent),
      context_(context),
      data_(data),
      finish_(new FinishPanel(context, data.data7, panel())),
      modify_(new ModifyFrame(panel())) {
    addTitle(QStringLiteral("Label5"),
             QStringLiteral("Sign Data Import and Pre-Process to Database"), 12,
             QColor(128, 64, 0));
    auto* revision = new QLabel(QStringLiteral(" Rev 2.0.3"), panel());
    revision->setObjectName(QStringLiteral("Label39"));
    revision->move(twipsToPixels(120), twipsToPixels(420));

    // Right column: the import form; left column: the correction over the
    // download panels.
    finish_->move(twipsToPixels(5280), twipsToPixels(360));
    finish_->hide();
    modify_->move(twipsToPixels(120), twipsToPixels(720));

    connect(finish_, &FinishPanel::modifyRequested, modify_, &ModifyFrame::begin);
    connect(modify_, &ModifyFrame::changesApplied, finish_, &FinishPanel::applyCorrections);
}

}  // namespace vimbel
