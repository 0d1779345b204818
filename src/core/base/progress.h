// How far a long step has come (an import, a traffic-flow table, a report's
// pages), told to whoever watches it, and the watcher's way to stop it.
// A step with nobody watching runs as before.
#pragma once

#include <QtGlobal>
#include <exception>
#include <functional>
#include <utility>

namespace vimbel {

// Told how much of how much is done; returns false to cancel the step.
using ProgressCallback = std::function<bool(qint64 done, qint64 total)>;

// Thrown out of a step whose watcher cancelled it; whatever the step began
// is undone on the way out (the import's transaction rolls back).
class Cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelled by the operator"; }
};

class Progress {
  public:
    // The whole of a step is this many parts, so a step made of stages can
    // give each a share of one bar.
    static constexpr qint64 kWhole = 1000;

    Progress() = default;
    // Implicit, so a step can be handed a callback as it is.
    Progress(ProgressCallback callback) : callback_(std::move(callback)) {}

    bool watched() const { return bool(callback_); }

    // Tells the watcher; throws Cancelled when it answers stop. A step calls
    // this every few thousand rows, not every row.
    void report(qint64 done, qint64 total) const {
        if (callback_ && !callback_(done, total)) {
            throw Cancelled();
        }
    }

    // A stage that fills the share from..to of this step's kWhole: the stage
    // reports its own done and total, the watcher sees them in its share.
    Progress share(qint64 from, qint64 to) const {
        if (!callback_) {
            return {};
        }
        return Progress([whole = callback_, from, to](qint64 done, qint64 total) {
            const qint64 part = total > 0
                                    ? qint64(double(to - from) *
                                             double(qBound<qint64>(0, done, total)) / double(total))
                                    : 0;
            return whole(from + part, kWhole);
        });
    }

  private:
    ProgressCallback callback_;
};

}  // namespace vimbel
