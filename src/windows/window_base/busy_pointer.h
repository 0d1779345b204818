// Shows the hourglass while a long step runs and sets the pointer back when
// the step ends, however it ends.
#pragma once

#include <QApplication>

namespace vimbel {

class BusyPointer {
  public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    // Sets the pointer back early (before a message box, say).
    void restore() {
        if (active_) {
            QApplication::restoreOverrideCursor();
            active_ = false;
        }
    }

  private:
    bool active_ = true;
};

}  // namespace vimbel
