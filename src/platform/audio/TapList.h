#pragma once
// Callbacks that receive every buffer a voice or the listener plays, on the mixing thread.
// Adding and removing take a short lock the mixing thread also takes while it calls the taps, so
// once removeTap returns the callback is not running and will not run again.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace qelt {

class TapList {
  public:
    // interleaved samples, frames, channels
    using Tap = std::function<void(const float* interleaved, int frames, int channels)>;

    // Returns an id for remove().
    int add(Tap tap);
    void remove(int id);
    // Mixing thread: hands one buffer to every tap.
    void call(const float* interleaved, int frames, int channels);

  private:
    std::mutex mutex_;
    std::vector<std::pair<int, Tap>> taps_;
    std::atomic<int> count_{0};
    int nextId_ = 1;
};

}  // namespace qelt
