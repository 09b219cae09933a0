/*
 * Blends each pixel with two displaced copies of the picture, pulls the sum towards grey and
 * darkens it. beginPass turns the clock into whole-pixel offsets, blend weights and two shade
 * tables. It must run for the same picture size before filterRows, which indexes those tables by x
 * and y without a check.
 */
#include "platform/effectpacks/GhostFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(GhostFilter, t) {
    PictureEffect::describe(t);
    t.field("drift", &GhostFilter::drift);
    t.field("echo", &GhostFilter::echo);
}

void GhostFilter::beginPass(int width, int height) {
    // The wrap happens in double, before the narrowing to float, so the sines keep their fine time
    // steps however long the clock has run.
    const float t = float(std::fmod(clock(), 3600.0));
    const float reach = drift * float(std::min(width, height));
    dx1_ = int(std::lround(reach * std::sin(t * 0.9f)));
    dy1_ = int(std::lround(reach * 0.6f * std::cos(t * 0.63f)));
    dx2_ = int(std::lround(-reach * 1.3f * std::sin(t * 0.71f + 1.0f)));
    dy2_ = int(std::lround(reach * 0.8f * std::sin(t * 0.5f + 2.0f)));
    float e = clamp01(echo) * (0.85f + 0.15f * std::sin(t * 2.3f));
    w1_ = uint32_t(std::lround(e * 0.55f * 256));
    w2_ = uint32_t(std::lround(e * 0.35f * 256));
    // e stays within 0..1, so at most the copies take 141 + 90 = 231 and the picture keeps 25; the
    // unsigned subtraction cannot wrap.
    w0_ = 256 - w1_ - w2_;
    // A slow breathing flicker, and a little faster shiver on top of it.
    float flicker = 0.93f + 0.05f * std::sin(t * 1.7f) + 0.02f * std::sin(t * 11.0f);
    rowShade_.resize(size_t(height));
    colShade_.resize(size_t(width));
    // The vignette is a row factor times a column factor, so two short tables serve the whole
    // picture. At the top-left corner it is 0.72 * 0.68, about 0.49, before the flicker.
    for (int y = 0; y < height; ++y) {
        float v = 2.0f * y / height - 1;
        rowShade_[y] = uint16_t(std::lround(flicker * (1 - 0.28f * v * v) * 256));
    }
    for (int x = 0; x < width; ++x) {
        float u = 2.0f * x / width - 1;
        colShade_[x] = uint16_t(std::lround((1 - 0.32f * u * u) * 256));
    }
}

void GhostFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void GhostFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    // Where both echoes fall inside the row, their pixels are read straight along it.
    const int inFrom = std::min(w, std::max({0, -dx1_, -dx2_})),
              inTo = std::max(inFrom, std::min({w, w - dx1_, w - dx2_}));
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = pass.src + size_t(y) * w;
        const uint32_t* row1 = pass.src + size_t(pixel::clampInt(y + dy1_, 0, h - 1)) * w;
        const uint32_t* row2 = pass.src + size_t(pixel::clampInt(y + dy2_, 0, h - 1)) * w;
        uint32_t* dst = pass.dst + size_t(y) * w;
        const uint32_t rowShade = rowShade_[y];
        auto ghost = [&](int x, uint32_t e1, uint32_t e2) __attribute__((always_inline)) {
            // The weights add up to 256, so no channel of the sum carries into the next.
            uint32_t c = pixel::scale(row[x], w0_) + pixel::scale(e1, w1_) + pixel::scale(e2, w2_);
            uint32_t a = pixel::alpha(c), l = pixel::luma(c);
            // Washed out towards a cold pale grey, the blacks lifted.
            uint32_t shade = (rowShade * colShade_[x]) >> 8;
            // The lift is a share of alpha, so it fades out with transparency; opaque black
            // becomes 17, 25, 39 before the shade.
            uint32_t r = ((l * 150 + pixel::red(c) * 60) >> 8) + (a * 18 >> 8);
            uint32_t g = ((l * 170 + pixel::green(c) * 60) >> 8) + (a * 26 >> 8);
            uint32_t b = ((l * 190 + pixel::blue(c) * 60) >> 8) + (a * 40 >> 8);
            // Blue's factors add up to 290 of 256, so a channel can pass alpha; the cap keeps the
            // pixel validly premultiplied.
            r = std::min(a, (r * shade) >> 8), g = std::min(a, (g * shade) >> 8),
            b = std::min(a, (b * shade) >> 8);
            dst[x] = pixel::pack(a, r, g, b);
        };
        auto clamped = [&](int x) __attribute__((always_inline)) {
            ghost(x, row1[pixel::clampInt(x + dx1_, 0, w - 1)], row2[pixel::clampInt(x + dx2_, 0, w - 1)]);
        };
        // With w = 100, dx1_ = -5 and dx2_ = 7, x from 5 to 92 needs no clamping; the two ends
        // repeat the edge pixels.
        for (int x = 0; x < inFrom; ++x) clamped(x);
        const uint32_t* e1 = row1 + (inFrom + dx1_);
        const uint32_t* e2 = row2 + (inFrom + dx2_);
        for (int i = 0; i < inTo - inFrom; ++i) ghost(inFrom + i, e1[i], e2[i]);
        for (int x = inTo; x < w; ++x) clamped(x);
    }
}

}  // namespace qelt
