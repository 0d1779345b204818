// Tab 1, "Import Remote Sign Data": the serial download, the saved raw files,
// the import form and the header correction.
#pragma once

#include "data_sources.h"
#include "tab_page.h"
#include "window_context.h"

namespace vimbel {

class ImportTab : public TabPage {
    Q_OBJECT
  public:
    ImportTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

  private:
    WindowContext& context_;
    DataSources data_;
};

}  // namespace vimbel
