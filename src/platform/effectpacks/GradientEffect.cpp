/*
 * Builds a looping table of 256 colours once per pass, then overlays it on the picture along a
 * slanted direction. The position in the table is a 16.16 index that moves by stepX_ per pixel and
 * stepY_ per row. It is kept unsigned, so overflow and the mask with 255 simply carry it round the
 * loop. Each row works out its start from y, so rows can be filled in any order.
 */
#include "platform/effectpacks/GradientEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"

namespace qelt {

QELT_COMPONENT(GradientEffect, t) {
    PictureEffect::describe(t);
    t.field("color1", &GradientEffect::color1);
    t.field("color2", &GradientEffect::color2);
    t.field("color3", &GradientEffect::color3);
    t.field("angle", &GradientEffect::angle);
    t.field("turnSpeed", &GradientEffect::turnSpeed);
    t.field("drift", &GradientEffect::drift);
    t.field("intensity", &GradientEffect::intensity);
}

void GradientEffect::beginPass(int width, int height) {
    const Color stops[4] = {color1, color2, color3, color1};
    for (int i = 0; i < 256; ++i) {
        float f = i / 256.0f * 3;
        // i = 128 gives f = 1.5, so k = 1 and u = 0.5, halfway from color2 to color3. f stays
        // below 3, which keeps k + 1 inside stops.
        int k = int(f);
        float u = f - k;
        u = u * u * (3 - 2 * u);  // smooth through each stop
        Color c{lerp(stops[k].r, stops[k + 1].r, u), lerp(stops[k].g, stops[k + 1].g, u),
                lerp(stops[k].b, stops[k + 1].b, u), 1};
        ramp_[i] =
            pixel::pack(255, uint32_t(std::lround(clamp01(c.r) * 255)),
                        uint32_t(std::lround(clamp01(c.g) * 255)), uint32_t(std::lround(clamp01(c.b) * 255)));
    }
    double t = clock();
    float a = (angle + float(std::fmod(t * turnSpeed, 360.0))) * kDegToRad;
    // One loop of the ramp spans the picture's diagonal.
    float span = std::hypot(float(width), float(height));
    stepX_ = int32_t(std::lround(std::cos(a) * 256 * 65536 / span));
    // Rows count downwards, hence the minus: a growing angle turns the direction counter-clockwise
    // on screen.
    stepY_ = int32_t(std::lround(-std::sin(a) * 256 * 65536 / span));
    double shift = t * drift;
    // Only the fraction of the shift matters, as a whole unit is one full loop: 2.25 starts at
    // entry 64. Taking it with floor keeps it in 0..1 for a negative drift too.
    origin_ = uint32_t(int64_t(std::floor((shift - std::floor(shift)) * 256 * 65536)));
    mix_ = uint32_t(std::lround(clamp01(intensity) * 256));
}

namespace {

// Overlay of a straight colour channel g on a premultiplied channel s of alpha a.
[[gnu::always_inline]] inline uint32_t overlay(uint32_t s, uint32_t g, uint32_t a) {
    // Dark channels are multiplied and light ones screened, measured against a instead of 255.
    // With a = 255 and g = 200, s = 64 gives 100 and s = 200 gives 231. While s is at most a, so
    // is the result.
    return 2 * s < a ? (2 * s * g + 127) / 255 : a - (2 * (a - s) * (255 - g) + 127) / 255;
}

}  // namespace

void GradientEffect::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void GradientEffect::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width;
    // The ramp's colours of a stretch of the row first, so the blend below runs straight along it.
    constexpr int kStretch = 256;
    uint32_t ramp[kStretch];
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pass.src + size_t(y) * w;
        uint32_t* dst = pass.dst + size_t(y) * w;
        uint32_t idx = origin_ + uint32_t(stepY_ * y);
        for (int from = 0; from < w; from += kStretch) {
            const int n = std::min(kStretch, w - from);
            // idx runs on from one stretch to the next, so the gradient has no seam every 256
            // pixels.
            for (int i = 0; i < n; ++i, idx += uint32_t(stepX_)) ramp[i] = ramp_[(idx >> 16) & 255];
            for (int i = 0; i < n; ++i) {
                uint32_t p = src[from + i], g = ramp[i], a = pixel::alpha(p);
                uint32_t o = pixel::pack(a, overlay(pixel::red(p), pixel::red(g), a),
                                         overlay(pixel::green(p), pixel::green(g), a),
                                         overlay(pixel::blue(p), pixel::blue(g), a));
                dst[from + i] = pixel::mix(p, o, mix_);
            }
        }
    }
}

}  // namespace qelt
