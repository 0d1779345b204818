// Tab 4, "Administration / Setup"
#pragma once

#include "data_sources.h"
#include "tab_page.h"
#include "window_context.h"

namespace vimbel {

class AdminTab : public TabPage {
    Q_OBJECT
  public:
    AdminTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

  private:
    // Held by reference, so the context must outlive the tab.
    WindowContext& context_;
    // The struct is copied; the cursors it points to are not.
    DataSources data_;
};

}  // namespace vimbel
