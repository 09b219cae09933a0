/*
 * Paints a strip of swaying blades over the darkened bottom rows of the picture. The blade list is
 * rebuilt only when the size or the height setting changes, while each pass rewrites every blade's
 * sway from the clock. The row code then walks the whole list for each row low enough to hold
 * grass. Later blades cover earlier ones, so the list order decides which row stands in front.
 */
#include "platform/effectpacks/GrassFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(GrassFilter, t) {
    PictureEffect::describe(t);
    t.field("height", &GrassFilter::height);
    t.field("wind", &GrassFilter::wind);
}

namespace {

// The same meadow every time: a small hash gives each blade its place, height and colour.
float hash01(uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    // 24 bits fit a float exactly, so the result reaches 0 but never 1.
    return float(n & 0xffffff) / float(0x1000000);
}

}  // namespace

void GrassFilter::plant(int width, int h) {
    blades_.clear();
    const float side = float(std::min(width, h));
    const float tallest = clamp01(height) * float(h);
    struct Row {
        float spacing, minH, maxH, halfWidth, shade;
    };
    const Row rows[2] = {{side / 60, 0.45f, 0.8f, side / 150, 0.62f},
                         {side / 40, 0.55f, 1.0f, side / 105, 1.0f}};
    // The seed runs on through both rows, so the front row does not repeat the back one; the
    // different multipliers below keep a blade's place, height, width and hue from following each
    // other.
    uint32_t seed = 1;
    for (const Row& r : rows) {
        // A 1200 x 600 picture gives the back row a spacing of 10 and i from -1 to 121, which
        // plants blades just past both edges so that jitter leaves no gap there.
        int count = int(std::ceil(width / r.spacing)) + 2;
        for (int i = -1; i < count; ++i, ++seed) {
            Blade b{};
            b.x = (i + 0.5f + (hash01(seed * 3) - 0.5f) * 0.8f) * r.spacing;
            b.height = tallest * lerp(r.minH, r.maxH, hash01(seed * 5 + 1));
            b.halfWidth = r.halfWidth * lerp(0.8f, 1.3f, hash01(seed * 7 + 2));
            float hue = hash01(seed * 11 + 3);
            const float base[3] = {18, 70 + 30 * hue, 22};
            const float tip[3] = {110 + 70 * hue, 190 + 30 * hue, 60 + 20 * hue};
            for (int c = 0; c < 3; ++c) {
                b.base[c] = base[c] * r.shade;
                b.tip[c] = tip[c] * r.shade;
            }
            blades_.push_back(b);
        }
    }
    plantedWidth_ = width, plantedHeight_ = h, plantedGrass_ = height;
    // The extra row also keeps this at 1 or more, so dividing by it is valid even for a height of
    // 0.
    grassRows_ = int(std::ceil(tallest)) + 1;
}

void GrassFilter::beginPass(int width, int h) {
    if (width != plantedWidth_ || h != plantedHeight_ || height != plantedGrass_) plant(width, h);
    const float t = float(std::fmod(clock(), 3600.0));
    const float side = float(std::min(width, h));
    // Gusts run across the meadow from left to right.
    const float gust = 0.7f + 0.3f * std::sin(t * 0.45f);
    const float reach = clamp01(wind) * 0.06f * side * gust;
    const float k = 2 * kPi / (0.9f * float(width));
    for (size_t i = 0; i < blades_.size(); ++i) {
        Blade& b = blades_[i];
        float own = hash01(uint32_t(i) * 13 + 5) * 2 * kPi;
        // Shorter blades swing less. Subtracting b.x * k delays the wave towards the right, and
        // the constant 0.35 leans the meadow downwind: the factor runs from -0.65 to 1.35. The max
        // avoids dividing by zero when height is 0.
        b.sway = reach * (b.height / std::max(1.0f, clamp01(height) * h)) *
                 (0.75f * std::sin(t * 1.6f - b.x * k) + 0.25f * std::sin(t * 3.9f + own) + 0.35f);
    }
}

void GrassFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void GrassFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pass.src + size_t(y) * w;
        uint32_t* dst = pass.dst + size_t(y) * w;
        const float up = float(h - 1 - y) + 0.5f;
        if (up >= float(grassRows_)) {
            std::copy(src, src + w, dst);
            continue;
        }
        // The ground darkens under the blades.
        uint32_t shade =
            uint32_t(std::lround((0.45f + 0.55f * std::min(1.0f, up / float(grassRows_))) * 256));
        // The alpha byte is put back from the source, so the shade darkens the colour without
        // changing the picture's opacity.
        for (int x = 0; x < w; ++x)
            dst[x] = (pixel::scale(src[x], shade) & 0x00ffffffu) | (src[x] & 0xff000000u);
        for (const Blade& b : blades_) {
            // up is at least 0.5, so a blade of zero height is skipped here before the division.
            if (up >= b.height) continue;
            float f = up / b.height;
            // Squaring f bends the blade: the root stays put, halfway up it moves a quarter of the
            // sway, and near the tip almost all of it.
            float cx = b.x + b.sway * f * f;
            // The added 0.35 keeps the thin tip from slipping between pixel centres.
            float half = b.halfWidth * (1 - f) + 0.35f;
            int x0 = std::max(0, int(std::floor(cx - half - 0.5f))),
                x1 = std::min(w - 1, int(std::ceil(cx + half + 0.5f)));
            if (x0 > x1) continue;
            uint32_t colour =
                pixel::pack(255, uint32_t(lerp(b.base[0], b.tip[0], f)),
                            uint32_t(lerp(b.base[1], b.tip[1], f)), uint32_t(lerp(b.base[2], b.tip[2], f)));
            for (int x = x0; x <= x1; ++x) {
                // Coverage softens the sides: with cx = 10.5 and half = 2, pixel 10 is full, pixel
                // 12 gets 0.5 and pixel 13 none.
                float cover = std::min(1.0f, half + 0.5f - std::fabs(float(x) + 0.5f - cx));
                if (cover <= 0) continue;
                dst[x] = pixel::mix(dst[x], colour, uint32_t(cover * 256));
            }
        }
    }
}

}  // namespace qelt
