// Tab 1, "Import Remote Sign Data": the serial download, the saved raw files,
// the import form and the header correction.
#pragma once

#include "data_sources.h"
#include "tab_page.h"
#include "window_context.h"

namespace vimbel {

class FinishPanel;
class ModifyFrame;

class ImportTab : public TabPage {
    Q_OBJECT
  public:
    ImportTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

    // The import form (right column), hidden until a download is shown.
    FinishPanel* finishPanel() const { return finish_; }
    // The header correction (over the left column), hidden until asked for.
    ModifyFrame* modifyFrame() const { return modify_; }

  private:
    WindowContext& context_;
    DataSources data_;
    FinishPanel* finish_;
    ModifyFrame* modify_;
};

}  // namespace vimbel
