#pragma once
// The animated sine wave that LineWaveCollider and WaveLine draw: `size` vertices along the node's x
// axis over `lengh`, `freq` periods, amplitude `amp`, optionally centred, tapered by a sine envelope
// ("warp", with `warpRandom` extra lobes or its reciprocal), turned into a helix ("spiral") and
// travelling by `walkAuto` radians a second.
#include <array>
#include <utility>
#include <vector>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/Math.h"

namespace qelt {

class LineRenderer;

enum class Origins { Start = 0, Middle = 1 };

template <>
struct EnumNames<Origins> {
    static constexpr std::array<std::pair<const char*, Origins>, 2> values{
        {{"Start", Origins::Start}, {"Middle", Origins::Middle}}};
};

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

// Puts a frame's vertices on `line`; with the inverted warp its first and last vertices are drawn at
// posVtx2 and posVtxSizeMinusOne (the reciprocal envelope is huge there).
void drawWave(const WaveSettings& s, const WaveState& st, const std::vector<Vec3>& vertices,
              LineRenderer& line);

// Registers the settings and the frame's working values as fields of T (a WaveSettings and WaveState).
template <class T>
void describeWave(TypeBuilder<T>& t) {
    t.template field<float>("ampT", &T::ampT);
    t.template field<Origins>("origin", &T::origin);
    t.template field<int>("size", &T::size);
    t.template field<float>("lengh", &T::lengh);
    t.template field<float>("freq", &T::freq);
    t.template field<float>("amp", &T::amp);
    t.template field<bool>("ampByFreq", &T::ampByFreq);
    t.template field<bool>("centered", &T::centered);
    t.template field<bool>("centCrest", &T::centCrest);
    t.template field<bool>("warp", &T::warp);
    t.template field<bool>("warpInvert", &T::warpInvert);
    t.template field<float>("warpRandom", &T::warpRandom);
    t.template field<float>("walkManual", &T::walkManual);
    t.template field<float>("walkAuto", &T::walkAuto);
    t.template field<bool>("spiral", &T::spiral);
    t.template field<double>("walkShift", &T::walkShift);
}

}  // namespace qelt
