#include "ui/maintenance_backdrop.h"

#include "window_base/panel_colours.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace vimbel {

MaintenanceBackdrop::MaintenanceBackdrop(QWidget* parent)
    // A tool window stays out of the task bar: the dialogs are the way back.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Blankform"));
    setPanelColours(this, QColor(255, 224, 192));
}

void MaintenanceBackdrop::showOverScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->geometry());
    }
    showMaximized();
}

void MaintenanceBackdrop::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    emit clicked();
}

}  // namespace vimbel
