/*
 * Keeps one clock for the whole process, which FrameClock writes and Time and the routine
 * functions read. Each beginFrame call moves it on by one frame, and the frame's values then stand
 * until the next call.
 */
#include "platform/engine/Time.h"

#include "platform/engine/FrameClock.h"
#include "platform/engine/Routine.h"

namespace qelt {
namespace {
struct Clock {
    float delta = 0;
    float unscaledDelta = 0;
    double time = 0;
    double unscaledTime = 0;
    float scale = 1;
    float motionScale = 1;
    unsigned long long frames = 0;
};
Clock clock;
}  // namespace

void FrameClock::beginFrame(float unscaledDelta) {
    clock.unscaledDelta = unscaledDelta;
    // A scale set during a frame counts from the next beginFrame: at scale 0.5, a 0.02 second
    // frame adds 0.01 to scaled time and 0.02 to unscaled time.
    clock.delta = unscaledDelta * clock.scale;
    clock.time += clock.delta;
    clock.unscaledTime += unscaledDelta;
    ++clock.frames;
}

void FrameClock::reset() {
    clock = Clock{};
}
double FrameClock::time() {
    return clock.time;
}
double FrameClock::unscaledTime() {
    return clock.unscaledTime;
}
unsigned long long FrameClock::frameCount() {
    return clock.frames;
}

float Time::deltaTime() {
    return clock.delta;
}
float Time::unscaledDeltaTime() {
    return clock.unscaledDelta;
}
double Time::time() {
    return clock.time;
}
double Time::unscaledTime() {
    return clock.unscaledTime;
}
float Time::timeScale() {
    return clock.scale;
}
void Time::setTimeScale(float scale) {
    // A negative scale becomes 0, which stops scaled time.
    clock.scale = scale < 0 ? 0 : scale;
}
float Time::motionDeltaTime() {
    // Multiplied on reading, so unlike the time scale a new motion scale takes effect within the
    // same frame.
    return clock.delta * clock.motionScale;
}
float Time::motionScale() {
    return clock.motionScale;
}
void Time::setMotionScale(float scale) {
    clock.motionScale = scale < 0 ? 0 : scale;
}
unsigned long long Time::frameCount() {
    return clock.frames;
}

unsigned long long routineFrameCount() {
    return clock.frames;
}
double routineScaledTime() {
    return clock.time;
}

}  // namespace qelt
