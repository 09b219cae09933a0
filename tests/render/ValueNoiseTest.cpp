// The particles' noise four points at a time is the noise one point at a time, to the bit: wrong lanes, a
// floor that rounds negative values the wrong way or an unsigned conversion rounded twice would show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/render/ValueNoise.h"

using namespace qelt;

TEST(ValueNoise, FourAtATimeGiveTheValuesOfOneAtATime) {
    const float points[][3] = {
        {0, 0, 0},
        {1, 2, 3},
        {0.5f, 0.25f, 0.75f},
        {-0.5f, -1.25f, -2.75f},
        {-1, -2, -3},
        {-1e-6f, 0, 1e-6f},
        {0.999999f, 1, 1.0001f},
        {123.4f, -567.8f, 91.2f},
        {4095.7f, 0.1f, -4096.3f},
        {31.4f, 57.2f, -0.2f},
        {-0.0f, 7.9999f, -7.9999f},
        {1e5f, -1e5f, 2.5e4f},
    };
    constexpr int kCount = sizeof(points) / sizeof(points[0]);
    static_assert(kCount % 4 == 0);
    for (int first = 0; first < kCount; first += 4)
        for (int turn = 0; turn < 4; ++turn) {  // each point in every lane
            float x[4], y[4], z[4], out[4];
            for (int k = 0; k < 4; ++k) {
                const float* p = points[first + (k + turn) % 4];
                x[k] = p[0], y[k] = p[1], z[k] = p[2];
            }
            valueNoise4(x, y, z, out);
            for (int k = 0; k < 4; ++k) {
                float one = valueNoise(x[k], y[k], z[k]);
                EXPECT_EQ(std::memcmp(&one, &out[k], sizeof one), 0)
                    << x[k] << ", " << y[k] << ", " << z[k] << ": " << one << " against " << out[k];
                EXPECT_LE(std::fabs(one), 1.001f);
            }
        }
}

TEST(ValueNoise, IsSmoothAcrossTheLatticeAndNotFlat) {
    float lo = 1, hi = -1;
    for (float x = -3; x < 3; x += 0.01f) {
        float here = valueNoise(x, 0.3f, -1.7f), next = valueNoise(x + 0.001f, 0.3f, -1.7f);
        EXPECT_LT(std::fabs(next - here), 0.02f) << x;
        lo = std::min(lo, here), hi = std::max(hi, here);
    }
    EXPECT_GT(hi - lo, 0.5f);
}
