// The spot speed study's charts: the cumulative speed curve with the 15th,
// 50th and 85th percentiles marked and the posted limit drawn, the speed
// histogram, and the hour-of-day profile (volume bars, the 85th percentile
// line and the limit line). Plain values built from a study, one painter for
// the window and the page's picture.
#pragma once

#include "graphs/chart_model.h"
#include "stats/spot_compare.h"
#include "stats/spot_speed.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace vimbel {

// One survey's share of vehicles at or under each speed, in percent.
struct SpeedCurve {
    QString name;
    std::vector<QPointF> points;  // (speed, cumulative percent), ascending speeds
};

// A speed marked on the curve: "P85" at 41.2.
struct CurveMark {
    QString name;
    double speed = 0;
};

struct CumulativeChart {
    QString title;
    QString unit;
    std::vector<SpeedCurve> curves;  // one for a study, one per survey for a comparison
    std::vector<CurveMark> marks;    // on the first curve
    qint64 postedLimit = 0;
};

struct HourProfile {
    QString title;
    QString unit;
    std::array<qint64, 24> volumes{};
    std::array<std::optional<double>, 24> p85{};  // none for an hour without vehicles
    qint64 postedLimit = 0;
};

// The curve of a group's speed bins: the share at or under each bin's
// highest speed, from 0 % just below the slowest bin.
SpeedCurve speedCurveOf(const QString& name, const SpeedFigures& figures);

// The study's curve of all vehicles with P15, P50 and P85 marked.
CumulativeChart cumulativeChartOf(const SpotSpeedStudy& study);
// Every survey's curve on one chart, the first survey's percentiles marked.
CumulativeChart cumulativeChartOf(const SpotComparison& comparison);

// The speed bins of all vehicles as bars, the bins wholly above the limit
// in red.
ChartModel speedHistogramOf(const SpotSpeedStudy& study);

HourProfile hourProfileOf(const SpotSpeedStudy& study);

void paintCumulativeChart(QPainter& painter, const QRectF& area, const CumulativeChart& chart);
void paintHourProfile(QPainter& painter, const QRectF& area, const HourProfile& profile);

// A picture on white of whatever the painter draws into the whole area,
// marked with the resolution so a page places it at its intended size.
QImage renderPicture(QSize size, const std::function<void(QPainter&, const QRectF&)>& paint,
                     int dotsPerInch = 300);

}  // namespace vimbel
