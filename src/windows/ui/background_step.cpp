#include "ui/background_step.h"

#include "window_base/progress_box.h"

#include <QRunnable>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace vimbel {

namespace {

// What the waiting window and the worker share; held by both, so that
// whichever lets go last frees it.
struct StepState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool failed = false;
    QString failure;
};

// The longest the window's thread sleeps between two looks at the events:
// well under the progress box's own pace, so the box sets the rhythm.
constexpr std::chrono::milliseconds kWaitSlice{10};

void runWork(const QString& address, const std::function<void(Database&)>& work,
             StepState& state) {
    bool failed = false;
    QString failure;
    try {
        Database db = Database::open(address);
        work(db);
    } catch (const StoreError& e) {
        failed = true;
        failure = e.message();
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failed = true;
        failure = QStringLiteral("The step failed.");
    }
    const std::lock_guard lock(state.mutex);
    state.failed = failed;
    state.failure = failure;
    state.done = true;
    state.ended.notify_all();
}

}  // namespace

StepEnd runBackgroundStep(QWidget* parent, const QString& label, const QString& address,
                          std::function<void(Database&)> work, QString& failure) {
    auto state = std::make_shared<StepState>();
    ProgressBox box(parent, label);
    const Progress progress = box.progress();
    // The global pool is waited for as the application ends, so a worker
    // left behind by "Cancel" finishes before the program goes.
    QThreadPool::globalInstance()->start([state, address, work = std::move(work)] {
        runWork(address, work, *state);
    });
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            if (state->ended.wait_for(lock, kWaitSlice, [&state] { return state->done; })) {
                break;
            }
        }
        try {
            // No share of the bar to tell: the query says nothing until it ends.
            progress.report(0, 0);
        } catch (const Cancelled&) {
            return StepEnd::Cancelled;
        }
    }
    box.close();
    if (state->failed) {
        failure = state->failure;
        return StepEnd::Failed;
    }
    return StepEnd::Done;
}

}  // namespace vimbel
