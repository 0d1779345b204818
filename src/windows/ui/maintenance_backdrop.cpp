#include "ui/maintenance_backdrop.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace vimbel {

MaintenanceBackdrop::MaintenanceBackdrop(QWidget* parent)
    // A tool window stays out of the task bar: the dialogs are the way back.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Blankform"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(255, 224, 192));
    setPalette(palette);
    setAutoFillBackground(true);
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
