// The main window's eight data sources, each a view of one table of the
// survey database with a current row. None is visible to the user.
#pragma once

#include "table_cursor.h"

namespace vimbel {

struct DataSources {
    TableCursor* data1 = nullptr;  // Summary: the statistics writer (tab 1)
    TableCursor* data2 = nullptr;  // Header, read-only: the survey view (tab 2)
    TableCursor* data3 = nullptr;  // Summary: the survey view (tab 2)
    TableCursor* data4 = nullptr;  // Agency (tab 4, and the report's agency)
    TableCursor* data5 = nullptr;  // Officer (tab 4, and the report's officer)
    TableCursor* data6 = nullptr;  // Breakdown: the traffic-flow grid (tab 3)
    TableCursor* data7 = nullptr;  // Radar: the radar mode offered (tab 1)
    TableCursor* data8 = nullptr;  // header: the import's clean-up (tab 1)
};

}  // namespace vimbel
