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
    // Scaled seconds of the last frame for the motion of effects (particles, picture effects): the
    // editor's Speed control scales it, while audio, recording and waits keep the frame's time.
    static float motionDeltaTime();
    static float motionScale();
    static void setMotionScale(float scale);
    // Frames run since start-up.
    static unsigned long long frameCount();
};

}  // namespace qelt
