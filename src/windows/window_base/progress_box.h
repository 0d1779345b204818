// The progress bar with "Cancel" of a long step run in the window's own
// thread (an import, a traffic-flow table, a report's pages). It shows only
// once the step has run about a second; until then, and after, it keeps the
// windows painted while the step works, and its Cancel tells the step to
// stop. The hourglass is shown until the bar is.
#pragma once

#include "base/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <chrono>

class QWidget;

namespace vimbel {

class ProgressBox {
  public:
    ProgressBox(QWidget* parent, const QString& label);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    // What the step is handed: moves the bar, lets the windows repaint, and
    // answers false once "Cancel" was pressed. Valid while the box lives.
    Progress progress();
    // Takes the bar and the hourglass away (before a message box, say).
    void close();

    // How long a step runs before its bar shows: about a second in the
    // program; tests make it short.
    static std::chrono::milliseconds showAfter();
    static void setShowAfter(std::chrono::milliseconds delay);

  private:
    bool step(qint64 done, qint64 total);
    void restorePointer();

    // Owned here, but gone with its window should that close first.
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer sinceEvents_;
    bool pointerBusy_ = true;
};

}  // namespace vimbel
