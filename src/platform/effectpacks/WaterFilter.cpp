/*
 * Shows the picture through moving water: each pixel is read from a shifted source position, then
 * tinted and lit. Each wave depends on one value (x, y, x + y or x - y), so beginPass computes it
 * once into a table and waterRow only adds entries. beginPass must run first with the size of the
 * pass, because the rows index the tables unchecked.
 */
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
    // x + y ends at n - 2 and x - y + height runs from 1 to n - 1, so n entries cover both
    // diagonals.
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
    // Wrapping at 1000 keeps float precision without a jump: the factors 0.55, 0.45, 0.7 and 0.62
    // below make whole turns there (550, 450, 700 and 620).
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
        // A one-pixel step along the diagonal raises x + y by 1.414; 0.707 cancels that, so the
        // spacing still follows k.
        float s = k * 0.707f * i - 0.7f * t;
        // Subtracting height turns the table index back into x - y.
        float d = k * 0.93f * 0.707f * (i - height) + 0.62f * t + 1.3f;
        sumDx_[i] = fixed(amp * 0.8f * std::sin(s));
        sumLight_[i] = light(std::cos(s));
        diffDy_[i] = fixed(amp * 0.8f * std::sin(d));
        diffLight_[i] = light(std::cos(d));
    }
    causticGain_ = int32_t(std::lround(clamp01(caustics) * 256));
}

namespace {

struct WaterRow {
    const int32_t* __restrict sumDx;  // by x along the row (x + y of the picture)
    const int16_t* __restrict sumLight;
    const int32_t* __restrict diffDy;  // by x along the row (x - y + height)
    const int16_t* __restrict diffLight;
    const int32_t* __restrict colDy;
    int32_t dx, rowLight, fy, gain;
};

// One row; the reads and writes are told apart (restrict) so the compiler may gather the reads.
[[gnu::always_inline]] inline void waterRow(const uint32_t* __restrict src, uint32_t* __restrict dst, int w,
                                            int h, const WaterRow& r) {
    for (int x = 0; x < w; ++x) {
        uint32_t p = pixel::sampleInside(src, w, h, x * pixel::kFixed + r.dx + r.sumDx[x],
                                         r.fy + r.colDy[x] + r.diffDy[x]);
        // The light gathers along the lines where the three waves cancel: a thin, wavy net.
        int32_t wave = std::abs(r.rowLight + r.sumLight[x] + r.diffLight[x]);  // 0..384
        // Only sums within 30 of zero glow, and squaring softens the edge. With caustics 0.4 the
        // gain is 102: a sum of 0 gives 900 * 102 >> 10 = 89, a sum of 10 gives 39.
        int32_t glow = std::max(0, 30 - wave);
        uint32_t lift = uint32_t((glow * glow * r.gain) >> 10);
        uint32_t a = pixel::alpha(p);
        uint32_t red = (pixel::red(p) * 212) >> 8, green = (pixel::green(p) * 240) >> 8,
                 blue = pixel::blue(p);
        // Scaled by alpha: 13 at alpha 255, 0 where the picture is transparent.
        uint32_t tint = (a * 14) >> 8;
        dst[x] =
            pixel::addLight(pixel::pack(a, red, green, blue), lift * 3 / 4, lift + tint / 2, lift + tint);
    }
}

}  // namespace

void WaterFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void WaterFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    for (int y = y0; y < y1; ++y) {
        // Starting at y makes entry x the one for x + y; starting at h - y makes it the one for x
        // - y + h.
        const WaterRow r{sumDx_.data() + y,
                         sumLight_.data() + y,
                         diffDy_.data() + (h - y),
                         diffLight_.data() + (h - y),
                         colDy_.data(),
                         rowDx_[y],
                         rowLight_[y],
                         y * pixel::kFixed,
                         causticGain_};
        waterRow(pass.src, pass.dst + size_t(y) * w, w, h, r);
    }
}

}  // namespace qelt
