#pragma once
// Work handed to the main thread from other threads (encoder completion, decoder events).
// The frame loop drains the queue once per frame, before timed calls.
#include <functional>

namespace qelt {

class MainThread {
  public:
    // Queue `task` to run on the main thread at the next drain. Safe from any thread.
    static void post(std::function<void()> task);
    // Run every queued task; called by the frame loop (and by tests that drive a service alone).
    static void drain();
    // Number of tasks waiting.
    static size_t pending();
};

}  // namespace qelt
