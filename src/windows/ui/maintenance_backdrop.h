// The backdrop "Blankform": a plain full-screen window that hides the desktop
// while the main window is closed for database maintenance.
#pragma once

#include <QWidget>

namespace vimbel {

class MaintenanceBackdrop : public QWidget {
    Q_OBJECT
  public:
    explicit MaintenanceBackdrop(QWidget* parent = nullptr);

    // Covers the whole screen.
    void showOverScreen();

  signals:
    // The operator clicked the backdrop, having lost the dialog behind it.
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vimbel
