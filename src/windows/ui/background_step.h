// A step that reads the database for a window (a study, a comparison, a
// site's history, the program summary) run on a worker thread with a
// database handle of its own, while the window's thread waits with the long
// steps' progress box: the windows keep repainting and the box's "Cancel"
// gives the window back at once, as it was. The caller carries on when the
// step has ended, on its own thread, with the step's result or what it
// threw.
//
// The work is handed only values (it must not capture the window). It may
// take a Progress as well: what it tells moves the box's bar, and once
// "Cancel" is pressed its next report throws Cancelled on the worker, which
// stops the work there; a step that tells nothing goes on to the end of its
// query, and what it makes is then dropped there.
#pragma once

#include "base/progress.h"
#include "store/database.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace vimbel {

enum class StepEnd { Done, Failed, Cancelled };

// Runs work on a worker thread with Database::open(address) opened there,
// and waits for it with a progress box labelled label over parent. On
// Failed, error holds what the work (or the opening) threw.
StepEnd runBackgroundStep(QWidget* parent, const QString& label, const QString& address,
                          std::function<void(Database&, const Progress&)> work,
                          std::exception_ptr& error);

template <typename T>
class BackgroundResult {
  public:
    BackgroundResult(StepEnd end, std::optional<T> value, std::exception_ptr error)
        : end_(end), value_(std::move(value)), error_(std::move(error)) {}

    // "Cancel" was pressed: there is nothing to show.
    bool cancelled() const { return end_ == StepEnd::Cancelled; }
    // The result; what the work threw is thrown again here, on the caller's
    // thread, so that the caller tells it as it always has.
    T take() {
        if (end_ == StepEnd::Failed) {
            std::rethrow_exception(error_);
        }
        return std::move(*value_);
    }

  private:
    StepEnd end_;
    std::optional<T> value_;
    std::exception_ptr error_;
};

// The same for work that returns a value. Not to be called when cancelled.
template <typename T, typename Work>
BackgroundResult<T> runInBackground(QWidget* parent, const QString& label, const QString& address,
                                    Work work) {
    // Shared with the worker, which may outlive this call when cancelled.
    auto made = std::make_shared<std::optional<T>>();
    std::exception_ptr error;
    const StepEnd end = runBackgroundStep(
        parent, label, address,
        [made, work = std::move(work)](Database& db, const Progress& progress) mutable {
            if constexpr (std::is_invocable_v<Work&, Database&, const Progress&>) {
                made->emplace(work(db, progress));
            } else {
                made->emplace(work(db));
            }
        },
        error);
    std::optional<T> value;
    if (end == StepEnd::Done) {
        value = std::move(*made);
    }
    return BackgroundResult<T>(end, std::move(value), std::move(error));
}

}  // namespace vimbel
