// The reports the system builds: the survey reports of tab 2's report choice
// and of the batch program, and the two site setup sheets of tab 4. What each
// kind needs and which procedure builds it is told once, in report_kinds.h.
#pragma once

#include <cstddef>

namespace vimbel {

// A new kind goes last, with its row at the end of the table, and the count
// below counts up to it.
enum class ReportKind {
    Percent85Graph,   // 85th percentile and pace
    SpeedComparison,  // vehicle speed comparison ("Traffic Flow Report")
    ReportSummary,    // survey summary
    Report15min,      // traffic volume in 15-minute bins
    ReportHour,       // traffic volume in hour bins
    FieldSetup,       // filled-in field setup sheet
    FieldSetup2,      // blank field setup sheet
    SpotSpeedStudy,   // spot speed study: figures, curves, hours and days
};

inline constexpr std::size_t kReportKindCount = std::size_t(ReportKind::SpotSpeedStudy) + 1;

}  // namespace vimbel
