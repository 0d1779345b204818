// The hours of the week as a heat map: a row for each weekday (Monday
// first, its caption saying how many of that weekday the survey covered),
// a column for each hour 00 to 23, each cell shaded by its figure against
// the largest one shown and giving its number; the operator picks which
// figure, and a cell's tooltip gives all of them.
#pragma once

#include "stats/spot_speed.h"

#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QTableWidget;

namespace vimbel {

// The figures a heat map shows, in the order the choice offers them.
enum class HeatFigure {
    OverLimitPlus10PerWeek,
    VehiclesPerWeek,
    MeanSpeed,
    Percentile85,
    OverLimitShare,
};

// The caption of a figure as the choice offers it ("Vehicles per week").
QString heatFigureCaption(HeatFigure figure);
// The cell's value of a figure; none where the hour has none (not covered,
// or no vehicle for a speed).
std::optional<double> heatFigureOf(const WeekHour& cell, HeatFigure figure);
// "Tue 08:00-09:00": the hour of the week a cell index (Monday 00:00 first) stands for.
QString weekHourName(int index);

class WeekHeatMap : public QWidget {
    Q_OBJECT
  public:
    explicit WeekHeatMap(QWidget* parent = nullptr);

    // Shows the study's hours of the week, speeds in its unit.
    void showWeek(const WeekHours& week, const QString& unit);
    // Nothing shown.
    void clear();

    HeatFigure figure() const;

  private:
    void fillCells();

    QComboBox* figure_ = nullptr;
    QTableWidget* grid_ = nullptr;
    std::optional<WeekHours> week_;
    QString unit_;
};

}  // namespace vimbel
