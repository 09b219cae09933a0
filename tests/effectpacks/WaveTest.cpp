// The wave's vertices for its settings: the defaults, Middle, the amplitude by frequency, the
// inverted warp, the size floor and the walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/effectpacks/Wave.h"

namespace qelt::test {
namespace {

std::vector<Vec3> wave(WaveSettings& s, WaveState& st, float frameTime = 1.0f / 60) {
    std::vector<Vec3> out;
    buildWave(s, st, frameTime, out);
    return out;
}

TEST(Wave, TheDefaultsAreAStringHeldAtBothEnds) {
    WaveSettings s;
    WaveState st;
    auto v = wave(s, st);
    ASSERT_EQ(v.size(), 300u);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_NEAR(v[0].y, 0, 1e-6);
    EXPECT_NEAR(v.back().x, 9.9667f, 1e-4);
    EXPECT_NEAR(v.back().y, 0, 0.03);
    float top = 0;
    for (const Vec3& p : v) {
        top = std::max(top, std::abs(p.y));
        EXPECT_EQ(p.z, 0);
    }
    EXPECT_NEAR(top, 1, 0.01);
    EXPECT_FLOAT_EQ(st.ampT, 1);
}

struct Span {
    const char* name;
    Origins origin;
    float first, last;
};

TEST(Wave, TheOriginPlacesTheLineAlongX) {
    for (const Span& c :
         {Span{"Start", Origins::Start, 0, 9.9667f}, Span{"Middle", Origins::Middle, -5, 4.9667f}}) {
        WaveSettings s;
        s.origin = c.origin;
        WaveState st;
        auto v = wave(s, st);
        EXPECT_NEAR(v.front().x, c.first, 1e-4) << c.name;
        EXPECT_NEAR(v.back().x, c.last, 1e-4) << c.name;
    }
}

TEST(Wave, AmplitudeByFrequency) {
    struct Case {
        float freq, ampT;
    };
    for (Case c : {Case{2, 0}, Case{2.5f, 1}, Case{1.5f, -1}}) {
        WaveSettings s;
        s.ampByFreq = true;
        s.freq = c.freq;
        WaveState st;
        wave(s, st);
        EXPECT_NEAR(st.ampT, c.ampT, 1e-5) << c.freq;
    }
}

TEST(Wave, TheInvertedWarpHalvesTheAmplitudeAndKeepsVertexOnesPlace) {
    WaveSettings s;
    s.warpInvert = true;
    WaveState st;
    auto v = wave(s, st);
    EXPECT_FLOAT_EQ(st.ampT, 0.5f);
    EXPECT_TRUE(s.warpInvert);
    // The reciprocal envelope grows towards the ends; the line draws its ends at these two instead.
    EXPECT_GT(std::abs(v[1].y), 2);
    EXPECT_EQ(st.posVtx2, v[1]);
    EXPECT_EQ(st.posVtxSizeMinusOne, v.back());
}

TEST(Wave, WithoutWarpOrCentringTheirOptionsSwitchOffForGood) {
    WaveSettings s;
    s.warp = false;
    s.warpInvert = true;
    s.centered = false;
    WaveState st;
    auto v = wave(s, st);
    EXPECT_FALSE(s.warpInvert);
    EXPECT_FALSE(s.centCrest);
    // Unwarped and uncentred: sin(2 pi i / N x freq) at full amplitude.
    EXPECT_NEAR(v[30].y, std::sin(2 * M_PI / 300 * 30 * 2.5), 1e-5);
    s.warp = true;
    s.centered = true;
    wave(s, st);
    EXPECT_FALSE(s.warpInvert);
    EXPECT_FALSE(s.centCrest);
}

TEST(Wave, SizeAndLobesHaveFloors) {
    for (int size : {1, 0, -5}) {
        WaveSettings s;
        s.size = size;
        s.warpRandom = -3;
        WaveState st;
        EXPECT_EQ(wave(s, st).size(), 2u) << size;
        EXPECT_EQ(s.size, 2);
        EXPECT_EQ(s.warpRandom, 0);
    }
}

TEST(Wave, WarpRandomAddsLobes) {
    WaveSettings s;
    s.warpRandom = 2;
    s.freq = 0.25f;  // a slow wave, so the envelope's zeros show
    s.centered = false;
    s.walkManual = -float(M_PI) / 2;  // cos: never zero where the envelope is not
    WaveState st;
    auto v = wave(s, st);
    // Three half-sine lobes: zeros at thirds of the length.
    EXPECT_NEAR(v[100].y, 0, 1e-5);
    EXPECT_NEAR(v[200].y, 0, 1e-5);
    EXPECT_GT(std::abs(v[50].y), 0.5f);
}

TEST(Wave, TheWalkMovesByWalkAutoRadiansASecond) {
    WaveSettings s;
    s.walkAuto = 3;
    WaveState st;
    wave(s, st, 1.0f / 60);
    EXPECT_NEAR(st.walkShift, -0.05, 1e-7);
    wave(s, st, 1.0f / 60);
    EXPECT_NEAR(st.walkShift, -0.10, 1e-7);
    WaveSettings still;
    WaveState stillState;
    auto a = wave(still, stillState);
    // The wave travels: each vertex's phase is the walk reached after its own step.
    WaveSettings walking;
    walking.walkAuto = 3;
    WaveState walkingState;
    auto b = wave(walking, walkingState);
    EXPECT_NE(a[150].y, b[150].y);
}

TEST(Wave, SpiralAddsACosineOnZ) {
    WaveSettings s;
    s.spiral = true;
    s.warp = false;
    WaveState st;
    auto v = wave(s, st);
    for (int i : {0, 77, 299}) EXPECT_NEAR(v[i].y * v[i].y + v[i].z * v[i].z, 1, 1e-5) << i;
}

}  // namespace
}  // namespace qelt::test
