// Tab 3, "View Graphs"
#pragma once

#include "data_sources.h"
#include "tab_page.h"
#include "window_context.h"

namespace vimbel {

class GraphsTab : public TabPage {
    Q_OBJECT
  public:
    GraphsTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

  private:
    WindowContext& context_;
    DataSources data_;
};

}  // namespace vimbel
