/*
 * Computes a sine line vertex by vertex and hands it to a line drawer. buildWave runs first in a
 * frame: it corrects the settings in place, advances the walk and leaves two end points in the
 * state, which drawWave reads together with the same vertices.
 */
#include "platform/effectpacks/Wave.h"

#include <cmath>
#include <numbers>

#include "platform/render/LineRenderer.h"

namespace qelt {

void buildWave(WaveSettings& s, WaveState& st, float frameTime, std::vector<Vec3>& out) {
    constexpr float kPi = std::numbers::pi_v<float>;
    if (s.warpRandom <= 0) s.warpRandom = 0;
    if (s.size <= 2) s.size = 2;
    // With ampByFreq a whole freq gives a sine of about 0 and flattens the wave, while 2.5 gives
    // 1.
    st.ampT = s.amp * (s.ampByFreq ? std::sin(s.freq * kPi) : 1.0f);
    if (s.warp && s.warpInvert) st.ampT *= 0.5f;
    out.clear();
    const int n = s.size;
    for (int i = 0; i < n; ++i) {
        st.angle = 2 * kPi / float(n) * float(i) * s.freq;
        if (s.centered) {
            // Puts phase zero at mid-line: with size 300 and freq 2.5, vertex 150 has 2.5 pi, less
            // 2.5 pi.
            st.angle += -kPi * s.freq;
            if (s.centCrest) st.angle += -kPi / 2;
        } else {
            s.centCrest = false;
        }
        // Stepped once a vertex, so a whole frame moves the walk by frameTime x walkAuto.
        st.walkShift -= double(frameTime) * (double(s.walkAuto) / n);
        st.angle += float(st.walkShift) - s.walkManual;
        st.sinAngle = std::sin(st.angle);
        st.sinAngleZ = s.spiral ? std::cos(st.angle) : 0.0f;
        st.start = s.origin == Origins::Middle ? s.lengh * 0.5f : 0.0f;
        // The step is lengh / n, so the last vertex stops one step short: 9.97 for lengh 10, size
        // 300 and origin Start.
        const float x = s.lengh / float(n) * float(i) - st.start;
        if (s.warp) {
            st.warpT = float(n - i) / float(n);
            st.warpT = std::sin((s.warpRandom + 1) * st.warpT * kPi);
            if (s.warpInvert) st.warpT = 1 / st.warpT;
            out.push_back({x, st.sinAngle * st.ampT * st.warpT, st.warpT * st.ampT * st.sinAngleZ});
        } else {
            out.push_back({x, st.sinAngle * st.ampT, st.ampT * st.sinAngleZ});
            s.warpInvert = false;
        }
        const Vec3 warped{x, st.sinAngle * st.ampT * st.warpT, st.warpT * st.ampT * st.sinAngleZ};
        // Kept for drawWave, which puts vertex 1 in vertex 0's place when the warp is inverted.
        if (i == 1) st.posVtx2 = warped;
        if (i == n - 1) st.posVtxSizeMinusOne = warped;
    }
}

void drawWave(const WaveSettings& s, const WaveState& st, const std::vector<Vec3>& vertices,
              LineRenderer& line) {
    line.setPositionCount(int(vertices.size()));
    for (size_t k = 0; k < vertices.size(); ++k) line.setPosition(int(k), vertices[k]);
    if (s.warpInvert && !vertices.empty()) {
        line.setPosition(0, st.posVtx2);
        line.setPosition(int(vertices.size()) - 1, st.posVtxSizeMinusOne);
    }
}

}  // namespace qelt
