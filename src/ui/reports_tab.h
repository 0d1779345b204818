// Tab 2, "View / Print Reports"
#pragma once

#include "data_sources.h"
#include "tab_page.h"
#include "window_context.h"

namespace vimbel {

class ReportsTab : public TabPage {
    Q_OBJECT
  public:
    ReportsTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

  private:
    // A reference, so the caller's context must outlive the tab; the data sources are held by
    // value.
    WindowContext& context_;
    DataSources data_;
};

}  // namespace vimbel
