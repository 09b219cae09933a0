#pragma once
// The frame loop's clock, behind Time (what components read) and the routine awaitables.
namespace qelt {

class FrameClock {
  public:
    // Starts a frame that follows `unscaledDelta` seconds after the previous one.
    static void beginFrame(float unscaledDelta);
    static void reset();
    static double time();
    static double unscaledTime();
    static unsigned long long frameCount();
};

}  // namespace qelt
