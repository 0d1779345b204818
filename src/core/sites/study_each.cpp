#include "sites/study_each.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace vimbel {

void studySurveys(const Database& db, size_t count,
                  const std::function<void(const Database&, size_t)>& study) {
    constexpr size_t kSurveysPerThread = 16;
    constexpr unsigned kMostThreads = 4;
    const unsigned threads =
        std::min<unsigned>({kMostThreads, std::max(1u, std::thread::hardware_concurrency()),
                            unsigned(count / kSurveysPerThread)});
    if (threads < 2 || db.path().isEmpty()) {
        for (size_t i = 0; i < count; ++i) {
            study(db, i);
        }
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<char> done(count, 0);
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::optional<Database> own;
            try {
                own = Database::open(db.path());
            } catch (...) {
                return;  // the others, or this thread below, study its share
            }
            for (size_t i = next++; i < count; i = next++) {
                try {
                    study(*own, i);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
                done[i] = 1;
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (size_t i = 0; i < count; ++i) {
        if (failures[i]) {
            std::rethrow_exception(failures[i]);
        }
        if (!done[i]) {
            study(db, i);
        }
    }
}

}  // namespace vimbel
