#include "window_base/progress_box.h"

#include <QApplication>
#include <QProgressDialog>
#include <algorithm>

namespace vimbel {

namespace {

// The windows are repainted at most this often while a step runs: often
// enough to look alive, rarely enough not to slow the step; and never less
// often than the bar waits to show.
constexpr qint64 kEventsEveryMs = 50;

std::chrono::milliseconds& showDelay() {
    static std::chrono::milliseconds delay{1000};
    return delay;
}

}  // namespace

std::chrono::milliseconds ProgressBox::showAfter() {
    return showDelay();
}

void ProgressBox::setShowAfter(std::chrono::milliseconds delay) {
    showDelay() = delay;
}

ProgressBox::ProgressBox(QWidget* parent, const QString& label)
    : dialog_(new QProgressDialog(parent)) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dialog_->setObjectName(QStringLiteral("ProgressBox"));
    dialog_->setWindowTitle(QStringLiteral("Vimbel"));
    dialog_->setLabelText(label);
    dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    // While the bar is up nothing else can be started: the step runs inside
    // the window's own handler.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setRange(0, int(Progress::kWhole));
    dialog_->setMinimumDuration(int(showDelay().count()));
    dialog_->setValue(0);
    sinceEvents_.start();
}

ProgressBox::~ProgressBox() {
    close();
    delete dialog_.data();
}

Progress ProgressBox::progress() {
    return Progress([this](qint64 done, qint64 total) { return step(done, total); });
}

void ProgressBox::close() {
    if (dialog_) {
        dialog_->hide();
    }
    restorePointer();
}

void ProgressBox::restorePointer() {
    if (pointerBusy_) {
        QApplication::restoreOverrideCursor();
        pointerBusy_ = false;
    }
}

bool ProgressBox::step(qint64 done, qint64 total) {
    if (!dialog_) {
        return false;  // its window is gone: nobody waits for the step
    }
    if (sinceEvents_.elapsed() >= std::min<qint64>(kEventsEveryMs, showDelay().count())) {
        const qint64 value = total > 0
                                 ? qint64(double(Progress::kWhole) *
                                          double(qBound<qint64>(0, done, total)) / double(total))
                                 : 0;
        // Shows the bar once the step has run long enough.
        dialog_->setValue(int(value));
        if (dialog_->isVisible()) {
            // The bar is modal: only it takes the operator's clicks.
            restorePointer();
            QCoreApplication::processEvents();
        } else {
            // Nothing the operator does reaches the windows before the bar
            // is up, so the step cannot be started again inside itself.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        sinceEvents_.restart();
    }
    return !dialog_->wasCanceled();
}

}  // namespace vimbel
