#include "ui/background_step.h"

#include "window_base/progress_box.h"

#include <QThreadPool>
#include <atomic>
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
    // What the work has told of how far it is, and whether it is to stop.
    std::atomic<qint64> done_part{0};
    std::atomic<qint64> whole{0};
    std::atomic<bool> cancelled{false};
};

// The longest the window's thread sleeps between two looks at the events:
// well under the progress box's own pace, so the box sets the rhythm.
constexpr std::chrono::milliseconds kWaitSlice{10};

void runWork(const QString& address, const std::function<void(Database&, const Progress&)>& work,
             StepState& state) {
    std::exception_ptr error;
    const Progress progress([&state](qint64 done, qint64 total) {
        state.done_part.store(done, std::memory_order_relaxed);
        state.whole.store(total, std::memory_order_relaxed);
        return !state.cancelled.load(std::memory_order_relaxed);
    });
    try {
        Database db = Database::open(address);
        work(db, progress);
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
                          std::function<void(Database&, const Progress&)> work,
                          std::exception_ptr& error) {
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
            // As far as the work has told; at its start until it tells.
            progress.report(state->done_part.load(std::memory_order_relaxed),
                            state->whole.load(std::memory_order_relaxed));
        } catch (const Cancelled&) {
            state->cancelled.store(true, std::memory_order_relaxed);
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
