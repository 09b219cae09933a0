/*
 * Grades the picture dark and cold and adds a lightning bolt read from an 8-bit coverage mask.
 * beginPass derives the number of the current strike from the clock, redraws the mask only when
 * that number changes, and updates the fading glow and flash on every pass. The strike number
 * seeds the random generator, so the same strike at the same size has the same shape. beginPass
 * must come before filterRows, because the mask has no surface until it has run.
 */
#include "platform/effectpacks/LightningBoltFilter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/effectpacks/PixelOps.h"

namespace qelt {

QELT_COMPONENT(LightningBoltFilter, t) {
    PictureEffect::describe(t);
    t.field("interval", &LightningBoltFilter::interval);
    t.field("boltColor", &LightningBoltFilter::boltColor);
}

// Cairo draws the bolt once per strike (paths with soft wide strokes are what it does well); the
// per-pixel work stays in the filter's rows.
struct LightningBoltFilter::Mask {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0, height = 0, stride = 0;
    // Number of the strike now drawn on the surface; -1 marks a new surface, so that the next pass
    // draws on it.
    int64_t strike = -1;
    std::vector<float> points, fork;  // x, y pairs of the bolt and of a fork being built

    ~Mask() { release(); }
    // Mask owns both handles. The context goes before the surface it draws on, and clearing the
    // pointers makes a second call harmless.
    void release() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
    }
    void resize(int w, int h) {
        release();
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cr = cairo_create(surface);
        // Cairo may pad its rows, so the stride has to be asked for and can be larger than the
        // width.
        width = w, height = h, stride = cairo_image_surface_get_stride(surface);
        strike = -1;
    }
    const uint8_t* data() const { return cairo_image_surface_get_data(surface); }
};

namespace {

struct Rng {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they repeat soonest in this kind of generator; the
        // other 24 give a value from 0 up to but not including 1.
        return float(state >> 8) / float(1 << 24);
    }
    float between(float a, float b) { return a + (b - a) * next(); }
};

// A jagged path from (x0, y0) to (x1, y1) by repeated midpoint displacement.
void jag(std::vector<float>& pts, Rng& rng, float x0, float y0, float x1, float y1, float roughness,
         int depth) {
    // Only end points are stored, so the caller pushes the start itself. Each level doubles the
    // segments: depth 6 gives 64 of them, 65 points with the start.
    if (depth == 0) {
        pts.push_back(x1);
        pts.push_back(y1);
        return;
    }
    // The displacement shrinks with the segment, so the first splits set the broad course and
    // later ones add fine kinks.
    float len = std::hypot(x1 - x0, y1 - y0);
    float mx = (x0 + x1) * 0.5f + rng.between(-1, 1) * roughness * len;
    float my = (y0 + y1) * 0.5f + rng.between(-0.3f, 0.3f) * roughness * len;
    // The first half goes before the second, which keeps the points in drawing order.
    jag(pts, rng, x0, y0, mx, my, roughness, depth - 1);
    jag(pts, rng, mx, my, x1, y1, roughness, depth - 1);
}

// Needs at least one point in pts. The caller sets the ADD operator, so the four layers build up
// where they overlap and the core saturates at full coverage.
void strokeBolt(cairo_t* cr, const std::vector<float>& pts, float side, float weight) {
    cairo_new_path(cr);
    cairo_move_to(cr, pts[0], pts[1]);
    for (size_t i = 2; i + 1 < pts.size(); i += 2) cairo_line_to(cr, pts[i], pts[i + 1]);
    // Wide faint strokes for the glow, then the white-hot core.
    static constexpr float kLayers[4][2] = {
        {0.07f, 0.07f}, {0.032f, 0.16f}, {0.012f, 0.45f}, {0.0045f, 1.0f}};
    for (const auto& layer : kLayers) {
        cairo_set_line_width(cr, std::max(1.0f, layer[0] * side * weight));
        // The surface holds alpha only, so the black is irrelevant and just the layer's strength
        // is stored.
        cairo_set_source_rgba(cr, 0, 0, 0, layer[1]);
        // The path is preserved so the next, narrower layer can follow it again.
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

}  // namespace

// The constructor and destructor live here because deleting a Mask needs its full definition.
LightningBoltFilter::LightningBoltFilter() : mask_(std::make_unique<Mask>()) {}
LightningBoltFilter::~LightningBoltFilter() = default;

void LightningBoltFilter::beginPass(int width, int height) {
    Mask& m = *mask_;
    if (m.width != width || m.height != height) m.resize(width, height);
    // The floor of 0.2 keeps a zero or negative interval out of the division below.
    const double period = std::max(0.2f, interval);
    const double t = clock();
    // With a period of 5, t = 13 falls in strike 2 at age 3.
    const int64_t strike = int64_t(std::floor(t / period));
    const float age = float(t - double(strike) * period);
    if (strike != m.strike) {
        m.strike = strike;
        Rng rng{uint32_t(strike) * 2654435761u + 12345u};
        const float w = float(width), h = float(height), side = float(std::min(width, height));
        cairo_t* cr = m.cr;
        // SOURCE replaces what is there, so painting with zero alpha erases the previous bolt; the
        // default operator would leave it standing.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        float x0 = rng.between(0.2f, 0.8f) * w, x1 = rng.between(0.15f, 0.85f) * w,
              y1 = rng.between(0.55f, 0.85f) * h;
        m.points.clear();
        m.points.push_back(x0);
        m.points.push_back(0);
        jag(m.points, rng, x0, 0, x1, y1, 0.28f, 6);
        strokeBolt(cr, m.points, side, 1.0f);
        // Forks leave the main bolt part way down.
        int forks = 1 + int(rng.next() * 2.5f);
        const std::vector<float>& main = m.points;
        std::vector<float>& fork = m.fork;
        for (int f = 0; f < forks; ++f) {
            // The main bolt has 65 points, so the fork starts at one of points 4 to 60, away from
            // both ends. Doubling lands on an x, with its y right after it.
            size_t at = 2 * (4 + size_t(rng.next() * float(main.size() / 2 - 8)));
            float fx = main[at], fy = main[at + 1];
            float ex = fx + rng.between(-0.35f, 0.35f) * w, ey = fy + rng.between(0.12f, 0.3f) * h;
            fork.clear();
            fork.push_back(fx);
            fork.push_back(fy);
            jag(fork, rng, fx, fy, ex, ey, 0.3f, 4);
            strokeBolt(cr, fork, side, 0.55f);
        }
        // filterRows reads the bytes directly, so Cairo must first finish any drawing it still
        // holds back.
        cairo_surface_flush(m.surface);
    }
    // A strike flickers twice in its first moments and is gone before the next.
    float life = 0.45f;
    // The cosine dips near age 0.075, where glow is about 0.25, and then brightens again while the
    // linear fade runs out.
    float glow = age < life ? (1 - age / life) * (0.65f + 0.35f * std::cos(age * 42.0f)) : 0;
    float flash = age < 0.12f ? 1 - age / 0.12f : 0;
    glow_ = uint32_t(std::lround(clamp01(glow) * 256));
    flash_ = uint32_t(std::lround(clamp01(flash) * 256));
    colour_[0] = uint32_t(std::lround(clamp01(boltColor.r) * 255));
    colour_[1] = uint32_t(std::lround(clamp01(boltColor.g) * 255));
    colour_[2] = uint32_t(std::lround(clamp01(boltColor.b) * 255));
}

void LightningBoltFilter::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void LightningBoltFilter::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width;
    const uint8_t* maskData = mask_->data();
    const int maskStride = mask_->stride;
    // Storm grade: dark and cold, lifted towards the plain picture while the flash lasts.
    const uint32_t kr = 120 + (flash_ * 150 >> 8), kg = 135 + (flash_ * 140 >> 8),
                   kb = 175 + (flash_ * 110 >> 8);
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pass.src + size_t(y) * w;
        const uint8_t* mask = maskData + size_t(y) * maskStride;
        uint32_t* dst = pass.dst + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t p = src[x], a = pixel::alpha(p);
            // At full flash the factors are about 270, 275 and 285 of 256, so bright channels
            // would pass alpha without the cap.
            uint32_t r = std::min(a, pixel::red(p) * kr >> 8), g = std::min(a, pixel::green(p) * kg >> 8);
            uint32_t b = std::min(a, (pixel::blue(p) * kb >> 8) + (a * 10 >> 8));
            // Both factors must be non-zero for any light: between strikes glow_ is 0 and each
            // pixel gets the grade alone.
            uint32_t bolt = (uint32_t(mask[x]) * glow_) >> 8;
            dst[x] = bolt ? pixel::addLight(pixel::pack(a, r, g, b), colour_[0] * bolt >> 8,
                                            colour_[1] * bolt >> 8, colour_[2] * bolt >> 8)
                          : pixel::pack(a, r, g, b);
        }
    }
}

}  // namespace qelt
