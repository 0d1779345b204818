// The end of a step that either works or is refused for a reason in words:
// a file saved, an address taken, a folder made. A refusal always carries its
// reason, fit to follow the caller's own words ("could not be saved: No space
// left on device"); the step that worked carries none. Returned, never stored.
#pragma once

#include <QString>
#include <utility>

namespace vimbel {

struct Outcome {
    bool ok = true;
    QString why;  // empty when ok

    static Outcome done() { return {}; }
    static Outcome refused(QString reason) { return {false, std::move(reason)}; }
};

}  // namespace vimbel
