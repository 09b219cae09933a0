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

    // The field changes slowly across the picture: taken on a grid (by the bands, prepareRows),
    // filled in between by the rows.
    amp_ = refraction * side * pixel::kFixed;
    gridWidth_ = width / kGrid + 2;
    grid_.resize(size_t(gridWidth_) * size_t(height / kGrid + 2));
}

void WaterDeluxeFilter::prepareRows(int y0, int y1, int, int height) {
    // A band fills the grid rows that start in it; the last band also those past the picture's foot.
    const int gridHeight = height / kGrid + 2;
    const int from = (y0 + kGrid - 1) / kGrid, to = y1 == height ? gridHeight : (y1 + kGrid - 1) / kGrid;
    const int last = int(rings_.size()) - 1;
    for (int gy = from; gy < to; ++gy)
        for (int gx = 0; gx < gridWidth_; ++gx) {
            const float px = float(gx * kGrid), py = float(gy * kGrid);
            float ox = 0, oy = 0, light = -1;
            for (const Drop& d : drops_) {
                const float dx = px - d.x, dy = py - d.y;
                const int i = std::min(last, int(int64_t(dx * dx + dy * dy) >> shift_));
                const Ring& r = rings_[size_t(i)];
                // sin(kr - phase) = sin kr cos phase - cos kr sin phase
                const float wave = r.ds * d.c - r.dc * d.s;
                ox += dx * wave;
                oy += dy * wave;
                light = std::max(light, r.lc * d.c + r.ls * d.s);
            }
            // The crest of the nearest strong ring catches the sun: thin bright arcs round each drop.
            const float crest = std::max(0.0f, light - 0.45f);
            grid_[size_t(gy * gridWidth_ + gx)] = {ox * amp_, oy * amp_,
                                                   std::min(200.0f, crest * crest * lightGain_ * 6)};
        }
}

namespace {

// The stretch's pixels from their places; the reads and writes told apart (restrict) so the
// compiler may gather the reads.
[[gnu::always_inline]] inline void sampleStretch(const uint32_t* __restrict src, uint32_t* __restrict dst,
                                                 int w, int h, const int32_t* __restrict fx,
                                                 const int32_t* __restrict fy,
                                                 const int32_t* __restrict lifts, int n, uint32_t sky) {
    for (int i = 0; i < n; ++i) {
        uint32_t p = pixel::sampleInside(src, w, h, fx[i], fy[i]);
        uint32_t a = pixel::alpha(p), lift = uint32_t(lifts[i]);
        uint32_t r = std::min(a, (pixel::red(p) * sky * 170) >> 16);
        uint32_t g = std::min(a, (pixel::green(p) * sky * 226) >> 16);
        uint32_t b = std::min(a, (pixel::blue(p) * sky * 240) >> 16);
        uint32_t deep = (a * 18) >> 8;
        dst[i] = pixel::addLight(pixel::pack(a, r, g, b), lift * 3 / 4, lift + deep / 2, lift + deep);
    }
}

}  // namespace

void WaterDeluxeFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void WaterDeluxeFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width, h = pass.height;
    const uint32_t* __restrict src = pass.src;
    // A stretch of the row at a time: its grid cells between the two grid rows around it, then each
    // pixel's place and light between its cell's corners.
    constexpr int kCells = 32, kStretch = kCells * kGrid;
    float cx[kCells + 1], cy[kCells + 1], cl[kCells + 1];
    int32_t fx[kStretch], fy[kStretch], lift[kStretch];
    for (int y = y0; y < y1; ++y) {
        uint32_t* __restrict dst = pass.dst + size_t(y) * w;
        const uint32_t sky = rowLight_[y];
        const int gy = y / kGrid;
        const float ty = float(y - gy * kGrid) / kGrid;
        const Cell* above = grid_.data() + size_t(gy * gridWidth_);
        const Cell* below = above + gridWidth_;
        for (int from = 0; from < w; from += kStretch) {
            const int n = std::min(kStretch, w - from), cells = (n + kGrid - 1) / kGrid;
            const int g0 = from / kGrid;
            for (int c = 0; c <= cells; ++c) {
                const Cell& a = above[g0 + c];
                const Cell& b = below[g0 + c];
                cx[c] = a.dx + (b.dx - a.dx) * ty;
                cy[c] = a.dy + (b.dy - a.dy) * ty;
                cl[c] = a.lift + (b.lift - a.lift) * ty;
            }
            // Whole cells (a last part cell filled past n, unread): a cell's pixels are one vector.
            for (int c = 0; c < cells; ++c) {
                const float ax = cx[c], sx = cx[c + 1] - cx[c], ay = cy[c], sy = cy[c + 1] - cy[c];
                const float al = cl[c], sl = cl[c + 1] - cl[c];
                const int i0 = c * kGrid, x0 = (from + i0) * pixel::kFixed, y0f = y * pixel::kFixed;
                for (int j = 0; j < kGrid; ++j) {
                    const float t = float(j) * (1.0f / kGrid);
                    fx[i0 + j] = x0 + j * pixel::kFixed + int(ax + sx * t);
                    fy[i0 + j] = y0f + int(ay + sy * t);
                    lift[i0 + j] = int(al + sl * t);
                }
            }
            sampleStretch(src, dst + from, w, h, fx, fy, lift, n, sky);
        }
    }
}

}  // namespace qelt
