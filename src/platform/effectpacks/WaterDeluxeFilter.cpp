#include "platform/effectpacks/WaterDeluxeFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/effectpacks/PixelOps.h"
#include "platform/engine/Math.h"

namespace qelt {

QELT_COMPONENT(WaterDeluxeFilter, t) {
    PictureEffect::describe(t);
    t.field("refraction", &WaterDeluxeFilter::refraction);
    t.field("wavelength", &WaterDeluxeFilter::wavelength);
    t.field("highlights", &WaterDeluxeFilter::highlights);
}

void WaterDeluxeFilter::beginPass(int width, int height) {
    const float side = float(std::min(width, height));
    if (builtWidth_ != width || builtHeight_ != height || builtWavelength_ != wavelength) {
        // The rings depend on distance only: one table for the picture's size, turned by a phase each frame.
        int64_t maxR2 = int64_t(width) * width + int64_t(height) * height;
        shift_ = 0;
        while ((maxR2 >> shift_) > 65536) ++shift_;
        rings_.resize(size_t(maxR2 >> shift_) + 1);
        const float k = 2 * kPi / std::max(1.0f, wavelength * side);
        const float fade = 0.75f * side;
        for (size_t i = 0; i < rings_.size(); ++i) {
            float r = std::sqrt(float((int64_t(i) << shift_) + (int64_t(1) << shift_) / 2));
            // Calm at the drop itself, fading with distance.
            float env = (r / (r + 0.04f * side)) * std::exp(-r / fade);
            float sn = std::sin(k * r), cs = std::cos(k * r);
            float inv = 1 / std::max(r, 1.0f);
            rings_[i] = {env * sn * inv, env * cs * inv, env * sn, env * cs};
        }
        builtWidth_ = width, builtHeight_ = height, builtWavelength_ = wavelength;
    }
    rowLight_.resize(size_t(height));
    for (int y = 0; y < height; ++y) {
        float v = float(y) / float(height);
        rowLight_[y] = uint16_t(std::lround((1.12f - 0.3f * v) * 256));
    }
    const double t = clock();
    static constexpr float kPaths[kDrops][5] = {{0.30f, 0.28f, 0.11f, 0.07f, 1.9f},
                                                {0.70f, 0.52f, 0.08f, 0.13f, 2.3f},
                                                {0.42f, 0.80f, 0.14f, 0.09f, 1.6f}};
    for (int i = 0; i < kDrops; ++i) {
        const float* p = kPaths[i];
        float a = float(std::fmod(t * (0.13 + 0.05 * i), 2 * kPi));
        float phase = float(std::fmod(t * p[4], 2 * kPi));
        drops_[i] = {(p[0] + p[2] * std::sin(a)) * width, (p[1] + p[3] * std::cos(a * 1.3f)) * height,
                     std::cos(phase), std::sin(phase)};
    }
    lightGain_ = clamp01(highlights) * 150;
}

void WaterDeluxeFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    const float amp = refraction * float(std::min(w, h)) * pixel::kFixed;
    const int last = int(rings_.size()) - 1;
    for (int y = y0; y < y1; ++y) {
        uint32_t* dst = pass.dst + size_t(y) * w;
        const uint32_t sky = rowLight_[y];
        for (int x = 0; x < w; x += 2) {
            // The rings are many pixels wide: one field value serves a pair of pixels.
            float ox = 0, oy = 0, light = -1;
            for (const Drop& d : drops_) {
                float dx = float(x) + 0.5f - d.x, dy = float(y) - d.y;
                int i = std::min(last, int(int64_t(dx * dx + dy * dy) >> shift_));
                const Ring& r = rings_[i];
                // sin(kr - phase) = sin kr cos phase - cos kr sin phase
                float wave = r.ds * d.c - r.dc * d.s;
                ox += dx * wave;
                oy += dy * wave;
                light = std::max(light, r.lc * d.c + r.ls * d.s);
            }
            const int fx = x * pixel::kFixed + int(ox * amp), fy = y * pixel::kFixed + int(oy * amp);
            // The crest of the nearest strong ring catches the sun: thin bright arcs round each drop.
            float crest = std::max(0.0f, light - 0.45f);
            uint32_t lift = uint32_t(std::min(200.0f, crest * crest * lightGain_ * 6));
            for (int k = 0; k < 2 && x + k < w; ++k) {
                uint32_t p = pixel::sample(pass.src, w, h, fx + k * pixel::kFixed, fy);
                uint32_t a = pixel::alpha(p);
                uint32_t r = std::min(a, (pixel::red(p) * sky * 170) >> 16);
                uint32_t g = std::min(a, (pixel::green(p) * sky * 226) >> 16);
                uint32_t b = std::min(a, (pixel::blue(p) * sky * 240) >> 16);
                uint32_t deep = (a * 18) >> 8;
                dst[x + k] =
                    pixel::addLight(pixel::pack(a, r, g, b), lift * 3 / 4, lift + deep / 2, lift + deep);
            }
        }
    }
}

}  // namespace qelt
