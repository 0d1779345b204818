#include "ui/background_step.h"

#include "window_base/progress_box.h"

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
    std::exception_ptr error;  // what the work threw
};

// The longest the window's thread sleeps between two looks at the events:
// well under the progress box's own pace, so the box sets the rhythm.
constexpr std::chrono::milliseconds kWaitSlice{10};

void runWork(const QString& address, const std::function<void(Database&)>& work, StepState& state) {
    std::exception_ptr error;
    try {
        Database db = Database::open(address);
        work(db);
    } catch (...) {
        error = std::current_exception();
    }
    const std::lock_guard lock(state.mutex);
    state.error = error;
    state.done = true;
    state.ended.notify_all();
}

}  // namespace

StepEnd runBackgroundStep(QWidget* parent, const QString& label, const QString& address,
                          std::function<void(Database&)> work, std::exception_ptr& error) {
    auto state = std::make_shared<StepState>();
    ProgressBox box(parent, label);
    const Progress progress = box.progress();
    // The global pool is waited for as the application ends, so a worker
    // left behind by "Cancel" finishes before the program goes.
    // A worker still finishing a step cancelled before does not hold this
    // one back: the pool grows by one instead.
    QThreadPool* pool = QThreadPool::globalInstance();
    const std::function<void()> task = [state, address, work = std::move(work)] {
        runWork(address, work, *state);
    };
    if (!pool->tryStart(task)) {
        pool->setMaxThreadCount(pool->maxThreadCount() + 1);
        pool->start(task);
    }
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
    if (state->error) {
        error = state->error;
        return StepEnd::Failed;
    }
    return StepEnd::Done;
}

}  // namespace vimbel
