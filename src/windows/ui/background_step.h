// A step that reads the database for a window (a study, a comparison, a
// site's history) run on a worker thread with a database handle of its own,
// while the window's thread waits with the long steps' progress box: the
// windows keep repainting and the box's "Cancel" gives the window back at
// once, as it was. The caller carries on when the step has ended, on its own
// thread, with the step's result or the failure's message.
//
// The work is handed only values (it must not capture the window): a step
// cancelled goes on to the end of its query on its worker, and what it makes
// is then dropped there.
#pragma once

#include "store/database.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace vimbel {

enum class StepEnd { Done, Failed, Cancelled };

// Runs work on a worker thread with Database::open(address) opened there,
// and waits for it with a progress box labelled label over parent. On
// Failed, failure holds the message of what the work (or the opening)
// threw.
StepEnd runBackgroundStep(QWidget* parent, const QString& label, const QString& address,
                          std::function<void(Database&)> work, QString& failure);

template <typename T>
struct BackgroundResult {
    StepEnd end = StepEnd::Cancelled;
    std::optional<T> value;  // set when end is Done
    QString failure;         // set when end is Failed
};

// The same for work that returns a value.
template <typename T, typename Work>
BackgroundResult<T> runInBackground(QWidget* parent, const QString& label,
                                    const QString& address, Work work) {
    // Shared with the worker, which may outlive this call when cancelled.
    auto made = std::make_shared<std::optional<T>>();
    BackgroundResult<T> result;
    result.end = runBackgroundStep(
        parent, label, address,
        [made, work = std::move(work)](Database& db) mutable { made->emplace(work(db)); },
        result.failure);
    if (result.end == StepEnd::Done) {
        result.value = std::move(*made);
    }
    return result;
}

}  // namespace vimbel
