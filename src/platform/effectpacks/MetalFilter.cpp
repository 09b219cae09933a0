#include "platform/effectpacks/MetalFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(MetalFilter, t) {
    PictureEffect::describe(t);
    t.field("relief", &MetalFilter::relief);
    t.field("sweepSeconds", &MetalFilter::sweepSeconds);
    t.field("shine", &MetalFilter::shine);
}

void MetalFilter::beginPass(int width, int height) {
    for (int i = 0; i < 512; ++i) {
        float x = clamp01((i - 128) / 255.0f);
        // Chrome folds the tones into bright and dark bands; half the plain tone keeps the picture readable.
        float band = 0.5f - 0.5f * std::cos(x * 2.6f * kPi);
        chrome_[i] = int32_t(std::lround(clamp01(0.12f + 0.45f * x + 0.43f * band) * 255));
    }
    const int n = width + height;
    sweep_.resize(size_t(n));
    double cycle = sweepSeconds > 0 ? clock() / sweepSeconds : 0;
    float pos = float(cycle - std::floor(cycle)) * 1.8f - 0.4f;  // off the picture for part of the cycle
    for (int i = 0; i < n; ++i) {
        float d = (float(i) / float(n) - pos) / 0.07f;
        sweep_[i] = uint8_t(std::lround(clamp01(shine) * 200 * std::exp(-d * d)));
    }
    relief_ = int32_t(std::lround(relief * 256));
    step_ = std::max(1, std::min(width, height) / 360);
}

void MetalFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void MetalFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height, k = std::min(step_, w);
    // A stretch of the row at a time: the surface's tones, then their chrome looked up, then the
    // colours, so the first and last steps run straight along the row.
    constexpr int kStretch = 256;
    int tone[kStretch];
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = pass.src + size_t(y) * w;
        const uint32_t* above = pass.src + size_t(std::max(0, y - k)) * w;
        const uint32_t* below = pass.src + size_t(std::min(h - 1, y + k)) * w;
        const uint8_t* sweep = sweep_.data() + y;
        uint32_t* dst = pass.dst + size_t(y) * w;
        for (int from = 0; from < w; from += kStretch) {
            const int n = std::min(kStretch, w - from);
            // Light from the upper left: the difference across the diagonal raises or sinks the surface.
            auto surface = [&](int x, uint32_t upperLeft, uint32_t lowerRight)
                __attribute__((always_inline)) {
                int e = int(pixel::luma(upperLeft)) - int(pixel::luma(lowerRight));
                return pixel::clampInt(int(pixel::luma(row[x])) + ((e * relief_) >> 8) + 128, 0, 511);
            };
            const int inFrom = std::clamp(k - from, 0, n), inTo = std::clamp(w - k - from, inFrom, n);
            for (int i = 0; i < inFrom; ++i)
                tone[i] =
                    surface(from + i, above[std::max(0, from + i - k)], below[std::min(w - 1, from + i + k)]);
            const uint32_t* upperLeft = above + (from + inFrom - k);
            const uint32_t* lowerRight = below + std::min(w - 1, from + inFrom + k);
            for (int i = inFrom; i < inTo; ++i)
                tone[i] = surface(from + i, upperLeft[i - inFrom], lowerRight[i - inFrom]);
            for (int i = inTo; i < n; ++i)
                tone[i] =
                    surface(from + i, above[std::max(0, from + i - k)], below[std::min(w - 1, from + i + k)]);
            for (int i = 0; i < n; ++i) tone[i] = chrome_[size_t(tone[i])];
            for (int i = 0; i < n; ++i) {
                const int x = from + i, m = tone[i], s = sweep[x];
                const uint32_t a = pixel::alpha(row[x]);
                uint32_t r = uint32_t(std::min(255, (m * 228 >> 8) + s));
                uint32_t g = uint32_t(std::min(255, (m * 240 >> 8) + s));
                uint32_t b = uint32_t(std::min(255, m + s));
                // Scaled by alpha whatever it is (255 + 1 keeps an opaque pixel as it is): no branch.
                dst[x] = pixel::scale(pixel::pack(255, r, g, b), a + (a >> 7));
            }
        }
    }
}

}  // namespace qelt
