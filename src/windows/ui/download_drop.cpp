#include "ui/download_drop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace vimbel {

QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            return {};
        }
        files << url.toLocalFile();
    }
    return files;
}

DownloadDrop::DownloadDrop(std::function<QWidget*()> window,
                           std::function<void(const QStringList&)> dropped, QObject* parent)
    : QObject(parent), window_(std::move(window)), dropped_(std::move(dropped)) {}

bool DownloadDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    const QWidget* window = window_ ? window_() : nullptr;
    // Not while a dialog or a message stands over the window.
    if (widget == nullptr || window == nullptr || widget->window() != window ||
        !window->isEnabled() || QApplication::activeModalWidget() != nullptr) {
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = droppedFiles(drop->mimeData());
    if (files.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
        return false;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Once the drag is over: the file manager waits for the drop to end,
        // and a message about the file must not keep it waiting.
        QTimer::singleShot(0, this, [this, files] { dropped_(files); });
    }
    return true;
}

}  // namespace vimbel
