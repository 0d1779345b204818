// The two small explanation windows of the reports tab: what the pace is and
// what the 85th-percentile speed means. Modeless; their button hides them.
#pragma once

#include <QWidget>

namespace vimbel {

class InfoWindow : public QWidget {
    Q_OBJECT
  public:
    InfoWindow(const QString& objectName, const QString& caption, const QString& text,
               const QString& buttonText, bool sizable, QWidget* parent = nullptr);
};

// "pace_description", captioned "Pace", fixed size.
InfoWindow* makePaceWindow(QWidget* parent);
// "percent", captioned "85th Percentile", sizable.
InfoWindow* makePercentWindow(QWidget* parent);

}  // namespace vimbel
