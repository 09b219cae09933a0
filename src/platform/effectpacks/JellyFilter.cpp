#include "platform/effectpacks/JellyFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(JellyFilter, t) {
    PictureEffect::describe(t);
    t.field("wobble", &JellyFilter::wobble);
    t.field("frequency", &JellyFilter::frequency);
}

void JellyFilter::beginPass(int width, int height) {
    rowStart_.resize(size_t(height));
    rowStep_.resize(size_t(height));
    rowY_.resize(size_t(height));
    rowWeight_.resize(size_t(height));
    colDy_.resize(size_t(width));
    const float a = wobble;
    const float w = float(width), h = float(height), cx = (w - 1) * 0.5f;
    const float ph = float(std::fmod(clock() * frequency, 1.0)) * 2 * kPi;
    // Zoomed in just enough that the squashed sides never show the edge.
    const float zoom = 1 + 1.3f * a;
    // The whole jelly bounces: taller while narrower.
    const float stretch = 1 + 0.5f * a * std::sin(ph + 0.6f);
    for (int y = 0; y < height; ++y) {
        float up = 1 - y / h;  // 0 at the plate, 1 at the top
        float squash = 1 + a * std::sin(ph - up * 2.2f) * std::pow(up, 1.2f);
        float sway = 0.45f * a * w * std::sin(ph * 0.5f + 0.8f - up * 1.6f) * up * up;
        float kx = 1 / (squash * zoom);
        rowStep_[y] = int32_t(std::lround(kx * 65536));
        rowStart_[y] = int32_t(std::lround((cx - cx * kx + sway) * 65536));
        float sy = h - (h - y) / (stretch * zoom) - 0.5f * a * h;
        rowY_[y] = int32_t(std::lround(sy * pixel::kFixed));
        rowWeight_[y] = int32_t(std::lround(up * 256));
    }
    for (int x = 0; x < width; ++x) {
        float u = x / w;
        colDy_[x] =
            int32_t(std::lround(0.35f * a * h * std::sin(2 * kPi * u * 1.5f - ph * 1.3f) * pixel::kFixed));
    }
}

void JellyFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    for (int y = y0; y < y1; ++y) {
        uint32_t* dst = pass.dst + size_t(y) * w;
        int32_t sx = rowStart_[y], step = rowStep_[y], sy = rowY_[y], weight = rowWeight_[y];
        for (int x = 0; x < w; ++x, sx += step)
            dst[x] = pixel::sample(pass.src, w, h, sx >> 8, sy + ((colDy_[x] * weight) >> 8));
    }
}

}  // namespace qelt
