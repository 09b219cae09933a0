#pragma once
// Timestamps for a recording's frames and sample buffers, in nanoseconds from the clock's creation.
#include <chrono>
#include <cstdint>
#include <functional>

namespace qelt {

class RecordingClock {
  public:
    // Wall time (steady clock): the window's real-time recordings.
    static RecordingClock realTime();
    // Reads `secondsNow` (e.g. the engine's time, so a fixed-step export is exact to the frame);
    // counts from its value at creation.
    static RecordingClock fromSource(std::function<double()> secondsNow);

    // Nanoseconds since creation; never below 0. Safe from any thread when the source is.
    int64_t nowNs() const;
    // The same in seconds.
    double nowSeconds() const { return double(nowNs()) * 1e-9; }

  private:
    RecordingClock() = default;
    std::chrono::steady_clock::time_point start_{};
    std::function<double()> source_;
    double sourceStart_ = 0.0;
};

}  // namespace qelt
