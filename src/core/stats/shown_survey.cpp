/*
 * Holds the tables that pair each stored column name with the row member carrying its text, and
 * searches them to turn a member pointer back into its name. Both columnName overloads share one
 * linear search, and the argument's type decides whether the Header or the Summary table is used.
 */
#include "stats/shown_survey.h"

#include <array>

namespace vimbel {

namespace {

// Compares member pointers, not texts, so no row object is needed: &SummaryRow::percentile85 gives
// "85th_Percentile".
template <typename Row>
QString columnOf(std::span<const RowColumn<Row>> columns, QString Row::*member) {
    for (const RowColumn<Row>& column : columns) {
        if (column.member == member) {
            return QString::fromLatin1(column.name);
        }
    }
    // Reached when a member was added to a row struct but not to its table; debug builds stop
    // here, while builds without assertions return an empty name.
    Q_ASSERT_X(false, "columnName", "a member without its column in the table");
    return QString();
}

}  // namespace

std::span<const RowColumn<HeaderRow>> headerColumns() {
    using H = HeaderRow;
    // Static storage is required because the returned span only points at the array. Keep the size
    // equal to the entries: one too many fails to compile, one too few leaves a null name and
    // member at the end.
    static constexpr std::array<RowColumn<H>, 12> columns{{
        {"Batch_Number", &H::batchNumber},
        {"Location_Code", &H::locationCode},
        {"Location", &H::location},
        {"Date", &H::date},
        {"Time", &H::time},
        {"Violation_Alert", &H::violationAlert},
        {"Blank_Speed", &H::blankSpeed},
        {"Alarm_Speed", &H::alarmSpeed},
        {"Radar_Mode", &H::radarMode},
        {"Direction", &H::direction},
        {"Zone", &H::zone},
        {"Field_Setup", &H::fieldSetup},
    }};
    return columns;
}

std::span<const RowColumn<SummaryRow>> summaryColumns() {
    using S = SummaryRow;
    // The names follow the stored spelling, Averge_Over and Total_Receeding included, so they
    // cannot be changed here alone.
    static constexpr std::array<RowColumn<S>, 28> columns{{
        {"Batch_Number", &S::batchNumber},
        {"Posted_Limit", &S::postedLimit},
        {"Number_Under", &S::numberUnder},
        {"Number_Over", &S::numberOver},
        {"Averge_Over", &S::avergeOver},
        {"Min_Speed", &S::minSpeed},
        {"Max_Speed", &S::maxSpeed},
        {"Average_Speed", &S::averageSpeed},
        {"Pace_Low", &S::paceLow},
        {"Pace_High", &S::paceHigh},
        {"Pace_Total", &S::paceTotal},
        {"Pace_Percent", &S::pacePercent},
        {"85th_Percentile", &S::percentile85},
        {"Total_Vehicles", &S::totalVehicles},
        {"Total_Approach", &S::totalApproach},
        {"Total_Receeding", &S::totalReceeding},
        {"Total_Unknown", &S::totalUnknown},
        {"Total_Time", &S::totalTime},
        {"Start_Time", &S::startTime},
        {"Stop_Time", &S::stopTime},
        {"Start_Date", &S::startDate},
        {"Stop_Date", &S::stopDate},
        {"Over_5", &S::over5},
        {"Over_10", &S::over10},
        {"Over_15", &S::over15},
        {"Over_20", &S::over20},
        {"Over_25", &S::over25},
        {"Over_26", &S::over26},
    }};
    return columns;
}

QString columnName(QString HeaderRow::*member) {
    return columnOf(headerColumns(), member);
}

QString columnName(QString SummaryRow::*member) {
    return columnOf(summaryColumns(), member);
}

}  // namespace vimbel
