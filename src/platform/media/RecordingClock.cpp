#include "platform/media/RecordingClock.h"

#include <algorithm>
#include <cmath>

namespace qelt {

RecordingClock RecordingClock::realTime() {
    RecordingClock c;
    c.start_ = std::chrono::steady_clock::now();
    return c;
}

RecordingClock RecordingClock::fromSource(std::function<double()> secondsNow) {
    RecordingClock c;
    c.source_ = std::move(secondsNow);
    c.sourceStart_ = c.source_ ? c.source_() : 0.0;
    return c;
}

int64_t RecordingClock::nowNs() const {
    if (source_) {
        // Rounded, so that k/30 s of engine time lands on the nanosecond and in slot k.
        return std::max<int64_t>(0, std::llround((source_() - sourceStart_) * 1e9));
    }
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

}  // namespace qelt
