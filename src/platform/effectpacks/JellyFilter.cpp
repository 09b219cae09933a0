/*
 * Resamples the picture through a moving warp. Each pass boils the warp down to four fixed-point
 * numbers per row and one ripple value per column, so the row code finds a source position with
 * little more than multiplies and shifts. The tables are indexed by x and y unchecked, so
 * beginPass must have run for the same size.
 */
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
        // The lag of up * 2.2 makes the squash climb from the plate, and the power of up fades it
        // out towards the bottom.
        float squash = 1 + a * std::sin(ph - up * 2.2f) * std::pow(up, 1.2f);
        float sway = 0.45f * a * w * std::sin(ph * 0.5f + 0.8f - up * 1.6f) * up * up;
        // The loop walks output pixels and asks for source ones, so the scale is inverted. With w
        // = 101, no sway and squash * zoom = 1.25, the step is 0.8 and the row reads from 10 to
        // 90, still centred on 50.
        float kx = 1 / (squash * zoom);
        rowStep_[y] = int32_t(std::lround(kx * 65536));
        rowStart_[y] = int32_t(std::lround((cx - cx * kx + sway) * 65536));
        // Heights are measured from the bottom edge, so the stretch moves the top most and the
        // foot hardly at all.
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

namespace {

// One row; the reads and writes are told apart (restrict) so the compiler may gather the reads.
[[gnu::always_inline]] inline void jellyRow(const uint32_t* __restrict src, uint32_t* __restrict dst,
                                            const int32_t* __restrict colDy, int w, int h, int32_t sx,
                                            int32_t step, int32_t sy, int32_t weight) {
    // The shift by 8 turns the 16.16 x into the 24.8 form that y already has. A weight of 256
    // gives the top row the full ripple, fading towards the plate.
    for (int x = 0; x < w; ++x)
        dst[x] = pixel::sampleInside(src, w, h, (sx + step * x) >> 8, sy + ((colDy[x] * weight) >> 8));
}

}  // namespace

void JellyFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void JellyFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    for (int y = y0; y < y1; ++y)
        jellyRow(pass.src, pass.dst + size_t(y) * w, colDy_.data(), w, h, rowStart_[y], rowStep_[y], rowY_[y],
                 rowWeight_[y]);
}

}  // namespace qelt
