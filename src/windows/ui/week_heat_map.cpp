/*
 * Shows one week of hourly figures in a fixed 7 by 24 table. The widget keeps its own copy of the
 * week and the unit, and showWeek, clear and a new choice in the list all end in fillCells, which
 * rebuilds every cell from that copy. heatFigureOf picks the chosen value out of a cell, first to
 * find the largest one and then to shade each cell against it. Cells are numbered by hour from
 * Monday 00:00, so index / 24 is the row and index % 24 the column.
 */
#include "ui/week_heat_map.h"

#include "graphs/heat_scale.h"
#include "stats/spot_tables.h"
#include "window_base/keyboard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vimbel {

namespace {

constexpr int kWeekdays = 7;
constexpr int kHours = 24;

const char* const kDayNames[kWeekdays] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QString clockHour(int hour) {
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// The suffix goes with the number alone: a missing value is a bare "-", without unit or percent
// sign.
QString orNone(const std::optional<double>& value, const QString& after = {}) {
    return value ? decimalText(*value, 1) + after : QStringLiteral("-");
}

// Every figure of one hour of the week, a line each.
QString cellTip(const WeekHour& cell, int index, const QString& unit) {
    QStringList lines{weekHourName(index)};
    lines << QStringLiteral("Times covered: %1").arg(cell.occurrences);
    // Stops here so that an hour the survey missed does not read like one in which no vehicle
    // passed.
    if (cell.occurrences == 0) {
        lines << QStringLiteral("Not covered by the survey");
        return lines.join(u'\n');
    }
    lines << QStringLiteral("Vehicles: %1 (%2 per week)")
                 .arg(cell.vehicles)
                 .arg(orNone(cell.vehiclesPerWeek));
    lines << QStringLiteral("Mean speed: %1").arg(orNone(cell.mean, u' ' + unit));
    lines << QStringLiteral("85th percentile: %1").arg(orNone(cell.p85, u' ' + unit));
    lines << QStringLiteral("Over the limit: %1 (%2)")
                 .arg(cell.overLimit)
                 .arg(orNone(cell.overLimitPercent, QStringLiteral(" %")));
    lines << QStringLiteral("Over the limit + 10: %1 (%2 per week)")
                 .arg(cell.overLimitPlus10)
                 .arg(orNone(cell.overLimitPlus10PerWeek));
    return lines.join(u'\n');
}

}  // namespace

QString heatFigureCaption(HeatFigure figure) {
    switch (figure) {
        case HeatFigure::OverLimitPlus10PerWeek:
            return QStringLiteral("Over the limit + 10 per week");
        case HeatFigure::VehiclesPerWeek:
            return QStringLiteral("Vehicles per week");
        case HeatFigure::MeanSpeed:
            return QStringLiteral("Mean speed");
        case HeatFigure::Percentile85:
            return QStringLiteral("85th percentile");
        case HeatFigure::OverLimitShare:
            return QStringLiteral("Share over the limit");
    }
    // Reached by a number cast to the enum that matches none of its values.
    return {};
}

std::optional<double> heatFigureOf(const WeekHour& cell, HeatFigure figure) {
    switch (figure) {
        case HeatFigure::OverLimitPlus10PerWeek:
            return cell.overLimitPlus10PerWeek;
        case HeatFigure::VehiclesPerWeek:
            return cell.vehiclesPerWeek;
        case HeatFigure::MeanSpeed:
            return cell.mean;
        case HeatFigure::Percentile85:
            return cell.p85;
        case HeatFigure::OverLimitShare:
            return cell.overLimitPercent;
    }
    return std::nullopt;
}

QString weekHourName(int index) {
    // Index 32 gives day 1 and hour 8, "Tue 08:00-09:00". The clamp keeps the name lookup inside
    // the array: 168 would be day 7 and is named as Sunday.
    const int day = std::clamp(index / kHours, 0, kWeekdays - 1);
    const int hour = index % kHours;
    // The last hour of a day ends at 24:00, not 00:00: index 23 is "Mon 23:00-24:00".
    return QStringLiteral("%1 %2-%3")
        .arg(QLatin1String(kDayNames[day]), clockHour(hour),
             hour + 1 == kHours ? QStringLiteral("24:00") : clockHour(hour + 1));
}

WeekHeatMap::WeekHeatMap(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Fig&ure shown"), this);
    figure_ = new QComboBox(this);
    figure_->setObjectName(QStringLiteral("HeatMapFigure"));
    for (HeatFigure f :
         {HeatFigure::OverLimitPlus10PerWeek, HeatFigure::VehiclesPerWeek, HeatFigure::MeanSpeed,
          HeatFigure::Percentile85, HeatFigure::OverLimitShare}) {
        // The figure travels as the item's data, which figure() casts back, so the order and
        // wording of the entries can change without touching the lookup.
        figure_->addItem(heatFigureCaption(f), int(f));
    }
    nameByCaption(caption, figure_);
    row->addWidget(caption);
    row->addWidget(figure_);
    row->addStretch();
    column->addLayout(row);

    grid_ = new QTableWidget(kWeekdays, kHours, this);
    grid_->setObjectName(QStringLiteral("HeatMapGrid"));
    grid_->setAccessibleName(QStringLiteral("Hours of the Week Heat Map"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of stepping through 168 cells.
    grid_->setTabKeyNavigation(false);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList hours;
    for (int h = 0; h < kHours; ++h) {
        hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    }
    grid_->setHorizontalHeaderLabels(hours);
    column->addWidget(grid_);
    // Connected after the list is filled and the grid exists: adding the first entry already
    // changes the current index, and fillCells would then run without a grid.
    connect(figure_, &QComboBox::currentIndexChanged, this, [this] { fillCells(); });
    clear();
}

HeatFigure WeekHeatMap::figure() const {
    return HeatFigure(figure_->currentData().toInt());
}

void WeekHeatMap::clear() {
    // With no week stored, fillCells leaves the cells blank and without tooltips and gives each
    // weekday a count of 0.
    week_.reset();
    unit_.clear();
    fillCells();
}

void WeekHeatMap::showWeek(const WeekHours& week, const QString& unit) {
    // Copied, because a later change of figure refills the grid without the caller.
    week_ = week;
    unit_ = unit;
    fillCells();
}

void WeekHeatMap::fillCells() {
    QStringList days;
    for (int d = 0; d < kWeekdays; ++d) {
        const qint64 covered = week_ ? week_->weekdayOccurrences[size_t(d)] : 0;
        days << QStringLiteral("%1 (%2)").arg(QLatin1String(kDayNames[d])).arg(covered);
    }
    // This also creates the header items on the first run, and the tooltips below need them to
    // exist.
    grid_->setVerticalHeaderLabels(days);
    for (int d = 0; d < kWeekdays; ++d) {
        grid_->verticalHeaderItem(d)->setToolTip(
            QStringLiteral("%1 covered by the survey: %2")
                .arg(QLatin1String(kDayNames[d]))
                .arg(week_ ? week_->weekdayOccurrences[size_t(d)] : 0));
    }
    const HeatFigure shown = figure();
    // Each shade is a share of the largest figure on show.
    double largest = 0;
    if (week_) {
        for (const WeekHour& cell : week_->cells) {
            // A cell without the figure counts as 0 here. If no cell has a value above 0, largest
            // stays 0 and the division below is skipped.
            largest = std::max(largest, heatFigureOf(cell, shown).value_or(0));
        }
    }
    // Fresh items are made on each run; the table takes ownership in setItem and deletes the item
    // that stood there, so no old text or shade survives a change of figure.
    for (int i = 0; i < kWeekdays * kHours; ++i) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setTextAlignment(Qt::AlignCenter);
        if (week_) {
            const WeekHour& cell = week_->cells[size_t(i)];
            const std::optional<double> value = heatFigureOf(cell, shown);
            if (value) {
                // With a largest value of 40, a cell of 10 is shaded at 0.25. The scale starts at
                // zero, not at the smallest value, so mean speeds of 45 and 60 lie as close as
                // 0.75 and 1.
                const HeatShade shade = heatShade(largest > 0 ? *value / largest : 0.0);
                item->setText(decimalText(*value, 1));
                item->setBackground(shade.fill);
                item->setForeground(shade.text);
            }
            // Set even for a cell left blank, where the tooltip says whether the hour was not
            // covered or had no vehicles.
            item->setToolTip(cellTip(cell, i, unit_));
        }
        grid_->setItem(i / kHours, i % kHours, item);
    }
    // Has to follow the filling, since the widths come from the new texts, and precede the fixed
    // size, which adds those widths up. The scroll bars are off, so a cell outside that size could
    // not be reached.
    grid_->resizeColumnsToContents();
    grid_->resizeRowsToContents();
    // The whole week in view at once: the grid is as large as its cells.
    grid_->setFixedSize(grid_->verticalHeader()->sizeHint().width() +
                            grid_->horizontalHeader()->length() + 2 * grid_->frameWidth(),
                        grid_->horizontalHeader()->sizeHint().height() +
                            grid_->verticalHeader()->length() + 2 * grid_->frameWidth());
}

}  // namespace vimbel
