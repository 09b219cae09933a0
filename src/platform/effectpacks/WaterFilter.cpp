#include "platform/effectpacks/WaterFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(WaterFilter, t) {
    PictureEffect::describe(t);
    t.field("refraction", &WaterFilter::refraction);
    t.field("wavelength", &WaterFilter::wavelength);
    t.field("caustics", &WaterFilter::caustics);
}

void WaterFilter::beginPass(int width, int height) {
    const int n = width + height;
    rowDx_.resize(size_t(height));
    rowLight_.resize(size_t(height));
    colDy_.resize(size_t(width));
    sumDx_.resize(size_t(n));
    sumLight_.resize(size_t(n));
    diffDy_.resize(size_t(n));
    diffLight_.resize(size_t(n));
    const float side = float(std::min(width, height));
    const float amp = refraction * side * pixel::kFixed;
    const float k = 2 * kPi / std::max(1.0f, wavelength * side);
    const float t = float(std::fmod(clock(), 1000.0)) * 2 * kPi;
    auto fixed = [](float v) { return int32_t(std::lround(v)); };
    auto light = [](float v) { return int16_t(std::lround(v * 128)); };
    for (int y = 0; y < height; ++y) {
        float a = k * 1.1f * y - 0.55f * t;
        rowDx_[y] = fixed(amp * 0.6f * std::sin(a));
        rowLight_[y] = light(std::cos(a));
    }
    for (int x = 0; x < width; ++x) colDy_[x] = fixed(amp * 0.5f * std::sin(k * 0.8f * x + 0.45f * t));
    for (int i = 0; i < n; ++i) {
        float s = k * 0.707f * i - 0.7f * t;
        float d = k * 0.93f * 0.707f * (i - height) + 0.62f * t + 1.3f;
        sumDx_[i] = fixed(amp * 0.8f * std::sin(s));
        sumLight_[i] = light(std::cos(s));
        diffDy_[i] = fixed(amp * 0.8f * std::sin(d));
        diffLight_[i] = light(std::cos(d));
    }
    causticGain_ = int32_t(std::lround(clamp01(caustics) * 256));
}

void WaterFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    for (int y = y0; y < y1; ++y) {
        uint32_t* dst = pass.dst + size_t(y) * w;
        const int32_t dx = rowDx_[y];
        const int32_t rowLight = rowLight_[y];
        const int32_t fy = y * pixel::kFixed;
        for (int x = 0; x < w; ++x) {
            int s = x + y, d = x - y + h;
            uint32_t p = pixel::sample(pass.src, w, h, x * pixel::kFixed + dx + sumDx_[s],
                                       fy + colDy_[x] + diffDy_[d]);
            // The light gathers along the lines where the three waves cancel: a thin, wavy net.
            int32_t wave = std::abs(rowLight + sumLight_[s] + diffLight_[d]);  // 0..384
            int32_t glow = std::max(0, 30 - wave);
            uint32_t lift = uint32_t((glow * glow * causticGain_) >> 10);
            uint32_t a = pixel::alpha(p);
            uint32_t r = (pixel::red(p) * 212) >> 8, g = (pixel::green(p) * 240) >> 8, b = pixel::blue(p);
            uint32_t tint = (a * 14) >> 8;
            dst[x] = pixel::addLight(pixel::pack(a, r, g, b), lift * 3 / 4, lift + tint / 2, lift + tint);
        }
    }
}

}  // namespace qelt
