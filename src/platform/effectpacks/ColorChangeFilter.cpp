#include "platform/effectpacks/ColorChangeFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(ColorChangeFilter, t) {
    PictureEffect::describe(t);
    t.field("cycleSeconds", &ColorChangeFilter::cycleSeconds);
    t.field("spread", &ColorChangeFilter::spread);
    t.field("saturation", &ColorChangeFilter::saturation);
}

void ColorChangeFilter::beginPass(int width, int height) {
    // Rotation about the grey axis that keeps Rec. 709 luminance, then a saturation scale.
    const float lr = 0.213f, lg = 0.715f, lb = 0.072f, s = saturation;
    const float sat[9] = {lr + (1 - lr) * s, lg - lg * s, lb - lb * s, lr - lr * s,      lg + (1 - lg) * s,
                          lb - lb * s,       lr - lr * s, lg - lg * s, lb + (1 - lb) * s};
    for (int i = 0; i < 256; ++i) {
        float a = 2 * kPi * i / 256.0f, c = std::cos(a), n = std::sin(a);
        const float hue[9] = {
            lr + c * (1 - lr) - n * lr, lg - c * lg - n * lg,           lb - c * lb + n * (1 - lb),
            lr - c * lr + n * 0.143f,   lg + c * (1 - lg) + n * 0.140f, lb - c * lb - n * 0.283f,
            lr - c * lr - n * (1 - lr), lg - c * lg + n * lg,           lb + c * (1 - lb) + n * lb};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                float v = 0;
                for (int j = 0; j < 3; ++j) v += hue[r * 3 + j] * sat[j * 3 + k];
                turns_[i][r * 3 + k] = int(std::lround(v * 256));
            }
    }
    double turns = cycleSeconds > 0 ? clock() / cycleSeconds : 0;
    phase_ = uint32_t(int64_t(std::floor((turns - std::floor(turns)) * 256 * 65536)));
    // The spread runs along the diagonal from the bottom-left corner to the top-right one.
    float diag = float(width + height);
    stepX_ = int32_t(std::lround(spread * 256 * 65536 / diag));
    stepY_ = -stepX_;
}

namespace {

// A run of pixels turned by one matrix; reads and writes told apart (restrict) so it vectorizes.
[[gnu::always_inline]] inline void turnRun(const uint32_t* __restrict src, uint32_t* __restrict dst, int n,
                                           const std::array<int, 9>& matrix) {
    const std::array<int, 9> m = matrix;
    for (int x = 0; x < n; ++x) {
        uint32_t p = src[x];
        int a = int(pixel::alpha(p)), r = int(pixel::red(p)), g = int(pixel::green(p)),
            b = int(pixel::blue(p));
        int nr = pixel::clampInt((m[0] * r + m[1] * g + m[2] * b) >> 8, 0, a);
        int ng = pixel::clampInt((m[3] * r + m[4] * g + m[5] * b) >> 8, 0, a);
        int nb = pixel::clampInt((m[6] * r + m[7] * g + m[8] * b) >> 8, 0, a);
        dst[x] = pixel::pack(uint32_t(a), uint32_t(nr), uint32_t(ng), uint32_t(nb));
    }
}

}  // namespace

void ColorChangeFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void ColorChangeFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width;
    const uint32_t step = uint32_t(std::abs(stepX_));
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pass.src + size_t(y) * w;
        uint32_t* dst = pass.dst + size_t(y) * w;
        uint32_t turn = phase_ + uint32_t(stepY_ * (y - pass.height));
        // The wheel's step changes every few dozen pixels along a row: one matrix a run.
        for (int x = 0; x < w;) {
            int run = w - x;
            if (step != 0) {
                // Pixels until the turn crosses into the next step (of 65536), one way or the other.
                const uint32_t left = stepX_ > 0 ? 65536 - (turn & 65535) : (turn & 65535) + 1;
                run = std::min<int64_t>(run, (int64_t(left) + step - 1) / step);
            }
            turnRun(src + x, dst + x, run, turns_[(turn >> 16) & 255]);
            turn += uint32_t(stepX_) * uint32_t(run);
            x += run;
        }
    }
}

}  // namespace qelt
