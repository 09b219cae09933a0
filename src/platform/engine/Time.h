#pragma once
// Frame time as components read it. Maintained by the engine's frame loop.
namespace qelt {

class Time {
  public:
    // Scaled seconds of the last frame.
    static float deltaTime();
    // Unscaled seconds of the last frame.
    static float unscaledDeltaTime();
    // Scaled seconds since start-up, at the start of this frame.
    static double time();
    static double unscaledTime();
    static float timeScale();
    static void setTimeScale(float scale);
    // Frames run since start-up.
    static unsigned long long frameCount();
};

}  // namespace qelt
