#pragma once
// The animated sine wave that LineWaveCollider and WaveLine draw: `size` vertices along the node's x
// axis over `lengh`, `freq` periods, amplitude `amp`, optionally centred, tapered by a sine envelope
// ("warp", with `warpRandom` extra lobes or its reciprocal), turned into a helix ("spiral") and
// travelling by `walkAuto` radians a second.
#include <vector>

#include "platform/engine/Math.h"

namespace qelt {

enum class Origins { Start = 0, Middle = 1 };

// The settings, with their defaults; the names are the components' field names.
struct WaveSettings {
    Origins origin = Origins::Start;
    int size = 300;  // vertices, at least 2
    float lengh = 10;
    float freq = 2.5f;
    float amp = 1;
    bool ampByFreq = false;
    bool centered = true;
    bool centCrest = true;
    bool warp = true;
    bool warpInvert = false;
    float warpRandom = 0;  // never below 0
    float walkManual = 0;  // radians
    float walkAuto = 0;    // radians per second
    bool spiral = false;
};

// What one frame computes, kept between frames where it accumulates (walkShift).
struct WaveState {
    float ampT = 0;
    float start = 0, warpT = 0, angle = 0, sinAngle = 0, sinAngleZ = 0;
    double walkShift = 0;
    Vec3 posVtx2, posVtxSizeMinusOne;
};

// One frame of the wave, `frameTime` seconds after the last: clamps `size` and `warpRandom`, switches
// off centCrest without centered and warpInvert without warp, and writes the vertices to `out`.
void buildWave(WaveSettings& s, WaveState& st, float frameTime, std::vector<Vec3>& out);

}  // namespace qelt
