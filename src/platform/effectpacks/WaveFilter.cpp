/*
 * Sways the picture by reading each pixel from a source position made of a column part and a row
 * part. beginPass works out the zoomed positions and wave offsets for a size and moment, and the
 * row kernel adds them up. beginPass must therefore come before filterRows, with the same width
 * and height.
 */
#include "platform/effectpacks/WaveFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(WaveFilter, t) {
    PictureEffect::describe(t);
    t.field("amplitude", &WaveFilter::amplitude);
    t.field("wavelength", &WaveFilter::wavelength);
    t.field("frequency", &WaveFilter::frequency);
}

void WaveFilter::beginPass(int width, int height) {
    colX_.resize(size_t(width));
    colDy_.resize(size_t(width));
    rowDx_.resize(size_t(height));
    rowY_.resize(size_t(height));
    float amp = amplitude * float(std::min(width, height));
    // The zoom leaves a margin for the sway: at 1000 by 1000 and amplitude 0.03, amp is 30 and
    // zoom 1.078, which hides about 36 pixels at each edge.
    float zoom = 1 + 2.6f * amp / float(std::min(width, height));
    // Only the fraction of a turn is kept; the waves use the phase once or twice, so the wrap is
    // seamless.
    float phase = float(std::fmod(clock() * frequency, 1.0)) * 2 * kPi;
    float k = 2 * kPi / std::max(1e-3f, wavelength * float(height));
    float cx = (width - 1) * 0.5f, cy = (height - 1) * 0.5f;
    for (int x = 0; x < width; ++x) {
        colX_[x] = int32_t(std::lround((cx + (x - cx) / zoom) * pixel::kFixed));
        float u = float(x) / float(width);
        colDy_[x] = int32_t(std::lround(0.45f * amp * std::sin(2 * kPi * 1.3f * u - phase) * pixel::kFixed));
    }
    for (int y = 0; y < height; ++y) {
        rowY_[y] = int32_t(std::lround((cy + (y - cy) / zoom) * pixel::kFixed));
        // The two sines together stay within 1.35, so the division below limits the sway to amp.
        float d = std::sin(k * y - phase) + 0.35f * std::sin(2.3f * k * y + 2 * phase + 1.7f);
        rowDx_[y] = int32_t(std::lround(amp * d / 1.35f * pixel::kFixed));
    }
}

namespace {

// One row; the reads and writes are told apart (restrict) so the compiler may gather the reads.
[[gnu::always_inline]] inline void waveRow(const uint32_t* __restrict src, uint32_t* __restrict dst,
                                           const int32_t* __restrict colX, const int32_t* __restrict colDy,
                                           int w, int h, int32_t dx, int32_t sy) {
    for (int x = 0; x < w; ++x) dst[x] = pixel::sampleInside(src, w, h, colX[x] + dx, sy + colDy[x]);
}

}  // namespace

void WaveFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void WaveFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    for (int y = y0; y < y1; ++y)
        waveRow(pass.src, pass.dst + size_t(y) * w, colX_.data(), colDy_.data(), w, h, rowDx_[y], rowY_[y]);
}

}  // namespace qelt
