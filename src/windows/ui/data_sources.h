// The main window's eight data sources, each a view of one table of the
// survey database with a current row, named by what it shows (their object
// names stay Data1 to Data8). None is visible to the user.
#pragma once

#include "store/table_cursor.h"

namespace vimbel {

struct DataSources {
    TableCursor* importSummary = nullptr;  // Summary: the statistics writer (tab 1)
    TableCursor* surveyHeader = nullptr;   // Header, read-only: the survey view (tab 2)
    TableCursor* surveySummary = nullptr;  // Summary: the survey view (tab 2)
    TableCursor* agencies = nullptr;       // Agency (tab 4, and the report's agency)
    TableCursor* officers = nullptr;       // Officer (tab 4, and the report's officer)
    TableCursor* flowTable = nullptr;      // Breakdown: the traffic-flow grid (tab 3)
    TableCursor* radarModes = nullptr;     // Radar: the radar mode offered (tab 1)
    TableCursor* importHeader = nullptr;   // header: the import's clean-up (tab 1)
};

}  // namespace vimbel
