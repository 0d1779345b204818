// A site's trend through its surveys: the 85th percentile (left axis, in the
// survey's unit) and the share over the limit (right axis, in percent), one
// point each per survey at its first day, with a legend that tells the two
// lines apart by their marks as well as their colours.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace vimbel {

struct TrendPoint {
    QDate date;
    std::optional<double> p85;
    std::optional<double> overLimitPercent;
};

class TrendChart : public QWidget {
    Q_OBJECT
  public:
    explicit TrendChart(QWidget* parent = nullptr);

    // The points by date; unit names the speed axis ("MPH").
    void setPoints(std::vector<TrendPoint> points, const QString& unit);
    const std::vector<TrendPoint>& points() const { return points_; }

    QSize sizeHint() const override { return {640, 300}; }
    QSize minimumSizeHint() const override { return {360, 220}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<TrendPoint> points_;
    QString unit_;
};

}  // namespace vimbel
