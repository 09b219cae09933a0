/*
 * Turns a pixel's luma into a colour through a 256-entry table, then blends the result with the
 * source. beginPass must fill the table and level_ before filterRows runs, since the rows only
 * read them. Negative bypasses the table and inverts the channels directly.
 */
#include "platform/effectpacks/ToneEffect.h"

#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(ToneEffect, t) {
    t.field("toneMode", &ToneEffect::toneMode);
    t.field("toneLevel", &ToneEffect::toneLevel);
}

void ToneEffect::beginPass(int, int) {
    level_ = uint32_t(std::lround(clamp01(toneLevel) * 256));
    for (int l = 0; l < 256; ++l) {
        float x = l / 255.0f;
        // A soft S-curve: grey pictures look flat without a little more contrast than the luma gives.
        float y = clamp01(x + 0.6f * x * (1 - x) * (2 * x - 1));
        auto c = [](float v) { return uint32_t(std::lround(clamp01(v) * 255)); };
        switch (toneMode) {
            case ToneMode::Grayscale:
                toned_[l] = pixel::pack(255, c(y), c(y), c(y));
                break;
            case ToneMode::Sepia:
                // At y = 1 red reaches 1.12; c holds it at 255, so it can't spill into alpha when
                // packed.
                toned_[l] = pixel::pack(255, c(y * 1.07f + 0.05f), c(y * 0.86f + 0.03f), c(y * 0.62f));
                break;
            case ToneMode::Negative:
                toned_[l] = 0;  // per channel, below
                break;
        }
    }
}

void ToneEffect::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void ToneEffect::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pass.src + size_t(y) * w;
        uint32_t* dst = pass.dst + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t p = src[x], a = pixel::alpha(p), t;
            if (toneMode == ToneMode::Negative) {
                // Inverting against alpha keeps the pixel premultiplied: alpha 128 with red 100
                // gives 28. A channel above alpha would wrap around.
                t = pixel::pack(a, a - pixel::red(p), a - pixel::green(p), a - pixel::blue(p));
            } else if (a == 255) {
                t = toned_[pixel::luma(p)];
            } else {
                // Premultiplied edge pixels: scale the toned colour of their straight luma by alpha.
                uint32_t l = a ? std::min(255u, pixel::luma(p) * 255 / a) : 0;
                // Adding a >> 7 turns 255 into 256, the full factor of scale. Alpha is put back
                // from the source because scaling rounds down: a = 1 would become 0.
                t = (pixel::scale(toned_[l], a + (a >> 7)) & 0x00ffffffu) | (a << 24);
            }
            dst[x] = level_ >= 256 ? t : pixel::mix(p, t, level_);
        }
    }
}

}  // namespace qelt
