#include "platform/render/raster/LineDrawer.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qelt {

void LineDrawer::beginFrame() {
    points_.clear();
    capsules_.clear();
    patches_.clear();
}

namespace {

// The four corners of the band a segment covers, widened by `grow` pixels.
void segmentCorners(float ax, float ay, float ar, float bx, float by, float br, float grow, float px[4],
                    float py[4]) {
    float dx = bx - ax, dy = by - ay;
    float len = std::max(1e-4f, std::hypot(dx, dy));
    float nx = -dy / len, ny = dx / len;
    float ra = ar + grow, rb = br + grow;
    px[0] = ax + nx * ra, py[0] = ay + ny * ra;
    px[1] = bx + nx * rb, py[1] = by + ny * rb;
    px[2] = bx - nx * rb, py[2] = by - ny * rb;
    px[3] = ax - nx * ra, py[3] = ay - ny * ra;
}

// Unit circles of 8, 16, ... kMaxSides sides, computed once: a round join is a polygon with sides enough to
// stay within a tenth of a pixel of its circle (Cairo's own tolerance), without trigonometry per frame.
constexpr int kCircleSteps = 5, kMaxSides = 8 << (kCircleSteps - 1);
struct UnitCircles {
    float x[kCircleSteps][kMaxSides], y[kCircleSteps][kMaxSides];
    UnitCircles() {
        for (int k = 0; k < kCircleSteps; ++k)
            for (int i = 0, n = 8 << k; i < n; ++i) {
                double a = 2 * kPi * i / n;
                x[k][i] = float(std::cos(a)), y[k][i] = float(std::sin(a));
            }
    }
};
const UnitCircles kCircles;

// The step of the circle for a round end or join: a polygon of n sides strays r (1 - cos(pi / n)) ~ r (pi /
// n)^2 / 2 from its circle.
int circleStep(float r) {
    int k = 0;
    while (k + 1 < kCircleSteps && r * 4.93f / float((8 << k) * (8 << k)) > 0.1f) ++k;
    return k;
}

// Wound as the outlines are (decreasing angle), so overlaps fill once under the non-zero rule.
void addCircle(cairo_t* cr, float cx, float cy, float r) {
    int k = circleStep(r), n = 8 << k;
    cairo_new_sub_path(cr);
    for (int i = n - 1; i >= 0; --i) cairo_line_to(cr, cx + r * kCircles.x[k][i], cy + r * kCircles.y[k][i]);
    cairo_close_path(cr);
}

}  // namespace

void LineDrawer::prepare(const DrawItem& item, Prepared& p, RasterFrame& f) {
    auto pts = f.list->points(item);
    if (pts.size() < 2) return;
    p.first = uint32_t(points_.size());
    p.minX = p.minY = 1e30f;
    p.maxX = p.maxY = -1e30f;
    bool oneColour = true;
    for (const LinePoint& pt : pts) {
        float x, y, z;
        Point pr{0, 0, -1, pt.color};
        if (pt.width > 0 && f.toDevice(pt.position, item.space, x, y, z)) {
            float half =
                item.space == DrawSpace::Screen ? pt.width * 0.5f : pt.width * 0.5f * f.pixelsPerUnitAt(z);
            pr = {x, y, half, pt.color};
            p.minX = std::min(p.minX, x - half), p.maxX = std::max(p.maxX, x + half);
            p.minY = std::min(p.minY, y - half), p.maxY = std::max(p.maxY, y + half);
            // A vertex on top of the one before adds no segment: the pair is one vertex, the wider.
            if (points_.size() > p.first) {
                Point& prev = points_.back();
                if (prev.r >= 0 && std::fabs(prev.x - x) < 1e-3f && std::fabs(prev.y - y) < 1e-3f) {
                    prev.r = std::max(prev.r, half);
                    continue;
                }
            }
        }
        oneColour = oneColour && pt.color == pts[0].color;
        points_.push_back(pr);
    }
    p.count = uint32_t(points_.size()) - p.first;
    Point* q = points_.data() + p.first;
    // Only the outline Cairo fills (for a line under a clip) needs the normals and joins.
    if (p.clipped) {
        // Each segment's unit normal (to its left on screen) sits on its first vertex.
        for (uint32_t i = 0; i + 1 < p.count; ++i) {
            Point &a = q[i], &b = q[i + 1];
            if (a.r < 0 || b.r < 0) continue;
            float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            a.nx = -dy / len, a.ny = dx / len;
        }
        // Where a line barely turns, its segments' square ends meet within a tenth of a pixel: no join
        // needed.
        for (uint32_t i = 1; i + 1 < p.count; ++i) {
            const Point &a = q[i - 1], &c = q[i + 1];
            Point& b = q[i];
            if (a.r < 0 || b.r < 0 || c.r < 0) continue;
            float cross = a.nx * b.ny - a.ny * b.nx, dot = a.nx * b.nx + a.ny * b.ny;
            b.join = dot <= 0 || b.r * std::fabs(cross) > 0.1f;
            b.turn =
                cross != 0 || dot > 0 ? cross : -1;  // a line that turns straight back: round on its left
            b.angle = std::atan2(std::fabs(cross), dot);
        }
    }
    capsules_.resize(points_.size());
    for (uint32_t i = 0; i < p.count && !p.clipped; ++i) {
        const Point& a = q[i];
        Capsule& c = capsules_[p.first + i];
        c = Capsule{};
        c.ax = a.x, c.ay = a.y;
        if (a.r < 0) continue;
        bool before = i > 0 && q[i - 1].r >= 0, after = i + 1 < p.count && q[i + 1].r >= 0;
        if (!after && before) continue;  // the end of a run: its segment's capsule ends round here
        c.ra = a.r;
        float rb = a.r;
        if (after) {
            const Point& b = q[i + 1];
            c.dx = b.x - a.x, c.dy = b.y - a.y, c.inv = 1 / std::max(1e-8f, c.dx * c.dx + c.dy * c.dy);
            c.invDy = std::fabs(c.dy) > 1e-6f ? 1 / c.dy : 0;
            c.dr = b.r - a.r, rb = b.r;
        }
        c.reach = std::max(c.ra, rb) + 1;
        c.minY = std::min(a.y, a.y + c.dy) - c.reach, c.maxY = std::max(a.y, a.y + c.dy) + c.reach;
    }
    p.color = pts[0].color;
    // A line whose every vertex is clear draws nothing, over or added.
    bool shows = false;
    for (uint32_t i = 0; i < p.count; ++i) shows = shows || (q[i].r >= 0 && q[i].color.a > 0);
    p.visible = shows && p.maxY >= p.minY;
    p.pieceFirst = UINT32_MAX;
    if (!p.visible || oneColour) return;
    // Colour patches a pixel wider than the shape, so its antialiased rim takes colour too: a square per
    // vertex under the round join, then the segments blending from one vertex colour to the next.
    p.pieceFirst = uint32_t(patches_.size());
    for (uint32_t i = 0; i < p.count; ++i) {
        if (q[i].r < 0) continue;
        float r = q[i].r + 1;
        Patch& s = patches_.emplace_back();
        s.x[0] = s.x[3] = q[i].x - r, s.x[1] = s.x[2] = q[i].x + r;
        s.y[0] = s.y[1] = q[i].y - r, s.y[2] = s.y[3] = q[i].y + r;
        s.a = s.b = i;
        s.minY = q[i].y - r, s.maxY = q[i].y + r;
    }
    for (uint32_t i = 0; i + 1 < p.count; ++i) {
        const Point &a = q[i], &b = q[i + 1];
        if (a.r < 0 || b.r < 0) continue;
        Patch& s = patches_.emplace_back();
        segmentCorners(a.x, a.y, a.r, b.x, b.y, b.r, 1, s.x, s.y);
        s.a = i, s.b = i + 1;
        s.minY = std::min({s.y[0], s.y[1], s.y[2], s.y[3]}),
        s.maxY = std::max({s.y[0], s.y[1], s.y[2], s.y[3]});
        // Across a segment's patch the colour is constant: the patch's ends are square to its axis, so
        // the blend is a linear gradient along it.
        float dx = b.x - a.x, dy = b.y - a.y, len2 = std::max(1e-8f, dx * dx + dy * dy);
        s.ux = dx / len2, s.uy = dy / len2;
    }
    p.pieceCount = uint32_t(patches_.size()) - p.pieceFirst;
}

namespace {

// A blended colour (r, g, b, a in 0..1, not premultiplied) as a premultiplied pixel, truncated as Cairo's
// mesh patterns do.
inline uint32_t shadeOf(const float c[4]) {
    const float a = c[3] * 255.0f;
    return (uint32_t(a) << 24) | (uint32_t(c[0] * a) << 16) | (uint32_t(c[1] * a) << 8) | uint32_t(c[2] * a);
}

// An arc around (cx, cy) from the direction (ux, uy), turning clockwise on screen (the way the outline
// runs) by `sweep` radians; the start point is already on the path.
void addArc(cairo_t* cr, float cx, float cy, float r, float ux, float uy, float sweep) {
    int steps = std::max(1, int(std::ceil(sweep * float(8 << circleStep(r)) / (2 * kPi) - 1e-3f)));
    float a = -sweep / float(steps), c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < steps; ++i) {
        float vx = ux * c - uy * s, vy = ux * s + uy * c;
        ux = vx, uy = vy;
        cairo_line_to(cr, cx + r * ux, cy + r * uy);
    }
}

}  // namespace

// One outline per run of segments: along the left side, round at the far end, back along the right side,
// round at the near end. Each turn is round on its outer side and goes through the vertex on its inner
// side, so the outline winds one way everywhere and overlaps fill once under the non-zero rule: the
// same shape as the segments and their round joins, with half the edges and no edge inside the body.
void LineDrawer::addRun(cairo_t* cr, const Point* p, uint32_t first, uint32_t last) {
    if (first == last) {
        addCircle(cr, p[first].x, p[first].y, p[first].r);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_line_to(cr, p[first].x + p[first].nx * p[first].r, p[first].y + p[first].ny * p[first].r);
    // Left side, forward.
    for (uint32_t i = first + 1; i <= last; ++i) {
        const Point &a = p[i - 1], &b = p[i];
        cairo_line_to(cr, b.x + a.nx * b.r, b.y + a.ny * b.r);
        if (i == last) break;
        if (!b.join) {
            cairo_line_to(cr, b.x + b.nx * b.r, b.y + b.ny * b.r);
        } else if (b.turn < 0) {  // left is the outer side
            addArc(cr, b.x, b.y, b.r, a.nx, a.ny, b.angle);
        } else {
            cairo_line_to(cr, b.x, b.y);
            cairo_line_to(cr, b.x + b.nx * b.r, b.y + b.ny * b.r);
        }
    }
    const Point &end = p[last], &endSeg = p[last - 1];
    addArc(cr, end.x, end.y, end.r, endSeg.nx, endSeg.ny, kPi);
    // Right side, back.
    for (uint32_t i = last - 1;; --i) {
        const Point& a = p[i];
        cairo_line_to(cr, a.x - a.nx * a.r, a.y - a.ny * a.r);
        if (i == first) break;
        const Point& before = p[i - 1];
        if (!a.join) {
            cairo_line_to(cr, a.x - before.nx * a.r, a.y - before.ny * a.r);
        } else if (a.turn > 0) {  // right is the outer side
            addArc(cr, a.x, a.y, a.r, -a.nx, -a.ny, a.angle);
        } else {
            cairo_line_to(cr, a.x, a.y);
            cairo_line_to(cr, a.x - before.nx * a.r, a.y - before.ny * a.r);
        }
    }
    addArc(cr, p[first].x, p[first].y, p[first].r, -p[first].nx, -p[first].ny, kPi);
    cairo_close_path(cr);
}

void LineDrawer::draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& f) {
    (void)f;
    // Cairo's fill of the outline, for a line clipped by a mask; every other line is drawn by `cover`.
    if (!p.clipped && cairo_get_target(cr) == band.surface.get()) {
        cover(band, p);
        return;
    }
    cairo_new_path(cr);
    // Only the runs of segments that reach the band's rows (and its antialiased rim) go into its path. A
    // vertex where a run is cut has its whole round end outside the band, as the next segment does.
    float top = float(band.y0) - 1, bottom = float(band.y1) + 1;
    const Point* pts = points_.data() + p.first;
    auto reaches = [&](uint32_t i) {  // segment i to i + 1
        const Point &a = pts[i], &b = pts[i + 1];
        if (a.r < 0 || b.r < 0) return false;
        float reach = std::max(a.r, b.r);
        return std::max(a.y, b.y) + reach >= top && std::min(a.y, b.y) - reach <= bottom;
    };
    for (uint32_t i = 0; i < p.count; ++i) {
        const Point& a = pts[i];
        if (a.r < 0) continue;
        bool before = i > 0 && pts[i - 1].r >= 0, after = i + 1 < p.count && pts[i + 1].r >= 0;
        if (!before && !after) {
            if (a.y + a.r >= top && a.y - a.r <= bottom) addRun(cr, pts, i, i);
            continue;
        }
        if (!after || !reaches(i)) continue;
        uint32_t last = i + 1;
        while (last + 1 < p.count && reaches(last)) ++last;
        addRun(cr, pts, i, last);
        i = last - 1;
    }
    if (p.pieceFirst == UINT32_MAX) {
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
    } else {
        if (!shade(band, p)) {
            cairo_new_path(cr);
            return;
        }
        cairo_matrix_t toBand;
        cairo_matrix_init_translate(&toBand, 0, -float(band.y0));
        cairo_pattern_set_matrix(band.scratchPattern.get(), &toBand);
        cairo_set_source(cr, band.scratchPattern.get());
    }
    cairo_fill(cr);
}

namespace {

int within(float v, int lo, int hi) {
    return int(std::clamp(v, float(lo), float(hi)));
}

// The band pixels [x0, x1) x [y0, y1) the line may touch: its box, with its antialiased rim.
std::array<int, 4> boxIn(const Band& band, const Prepared& p) {
    const int rows = band.y1 - band.y0;
    return {within(std::floor(p.minX) - 2, 0, band.width),
            within(std::floor(p.minY) - 2 - float(band.y0), 0, rows),
            within(std::ceil(p.maxX) + 2, 0, band.width),
            within(std::ceil(p.maxY) + 2 - float(band.y0), 0, rows)};
}

}  // namespace

// The colours of the line's patches into the band's scratch, over the box the line may cover in this band,
// as a Cairo mesh of them would paint: each pixel a patch touches takes that patch's colour at the pixel's
// centre, later patches over earlier ones, and pixels no patch touches are clear. Colours blend
// unpremultiplied and are then premultiplied and truncated. Without the mesh, Cairo has no patches to
// subdivide in every band.
bool LineDrawer::shade(Band& band, const Prepared& p) const {
    const auto [x0, y0, x1, y1] = boxIn(band, p);
    if (x1 <= x0 || y1 <= y0) return false;
    ensureScratch(band);
    cairo_surface_flush(band.scratch.get());
    unsigned char* data = cairo_image_surface_get_data(band.scratch.get());
    const int stride = cairo_image_surface_get_stride(band.scratch.get());
    const Point* v = points_.data() + p.first;
    const Patch* patches = patches_.data() + p.pieceFirst;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        std::fill(row + x0, row + x1, 0u);
        const float top = float(band.y0 + y), cy = top + 0.5f;
        for (uint32_t k = 0; k < p.pieceCount; ++k) {
            const Patch& s = patches[k];
            if (s.maxY < top || s.minY >= top + 1) continue;
            // The pixels of this row the patch touches, as Cairo's mesh takes every pixel a patch reaches:
            // the span of its (convex) outline within the row's strip of height 1.
            float left = 1e30f, right = -1e30f;
            for (int e = 0; e < 4; ++e) {
                const float ax = s.x[e], ay = s.y[e], bx = s.x[(e + 1) & 3], by = s.y[(e + 1) & 3];
                const float lo = std::min(ay, by), hi = std::max(ay, by);
                if (hi < top || lo >= top + 1) continue;
                if (hi - lo < 1e-6f) {
                    left = std::min({left, ax, bx}), right = std::max({right, ax, bx});
                    continue;
                }
                for (float at : {std::clamp(top, lo, hi), std::clamp(top + 1, lo, hi)}) {
                    const float x = ax + (bx - ax) * (at - ay) / (by - ay);
                    left = std::min(left, x), right = std::max(right, x);
                }
            }
            left = std::max(left, float(x0)), right = std::min(right, float(x1) - 0.5f);
            if (left > right) continue;
            const int from = int(left), to = int(right);
            const Point &a = v[s.a], &b = v[s.b];
            const float ca[4] = {clamp01(a.color.r), clamp01(a.color.g), clamp01(a.color.b),
                                 clamp01(a.color.a)};
            if (s.a == s.b) {
                std::fill(row + from, row + to + 1, shadeOf(ca));
                continue;
            }
            const float cb[4] = {clamp01(b.color.r), clamp01(b.color.g), clamp01(b.color.b),
                                 clamp01(b.color.a)};
            // t along the segment is linear in x along the row.
            float t = (float(from) + 0.5f - a.x) * s.ux + (cy - a.y) * s.uy;
            for (int x = from; x <= to; ++x, t += s.ux) {
                const float u = clamp01(t);
                const float c[4] = {ca[0] + (cb[0] - ca[0]) * u, ca[1] + (cb[1] - ca[1]) * u,
                                    ca[2] + (cb[2] - ca[2]) * u, ca[3] + (cb[3] - ca[3]) * u};
                row[x] = shadeOf(c);
            }
        }
    }
    cairo_surface_mark_dirty(band.scratch.get());
    return true;
}

namespace {

// a * b / 255, rounded, for 8-bit a and b.
inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

// The capsule's coverage of `n` pixels (a multiple of 4) of a row, from qx (the first pixel's centre
// from its start) at qy below it, raised into `cov`.
void LineDrawer::coverRow(const Capsule& c, float qx, float qy, float* cov, int n) {
#ifdef __SSE2__
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f);
    const __m128 dx = _mm_set1_ps(c.dx), dy = _mm_set1_ps(c.dy), inv = _mm_set1_ps(c.inv);
    const __m128 ra = _mm_set1_ps(c.ra), dr = _mm_set1_ps(c.dr), y = _mm_set1_ps(qy);
    const __m128 ydy = _mm_mul_ps(y, dy);
    __m128 x = _mm_add_ps(_mm_set1_ps(qx), _mm_set_ps(3, 2, 1, 0));
    for (int i = 0; i < n; i += 4, x = _mm_add_ps(x, _mm_set1_ps(4))) {
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(x, dx), ydy), inv);
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128 ex = _mm_sub_ps(x, _mm_mul_ps(dx, t)), ey = _mm_sub_ps(y, _mm_mul_ps(dy, t));
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
        const __m128 r = _mm_add_ps(ra, _mm_mul_ps(dr, t));
        const __m128 thick = _mm_min_ps(_mm_max_ps(_mm_sub_ps(_mm_add_ps(r, half), d), zero), one);
        const __m128 thin =
            _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_sub_ps(one, d), zero), one), _mm_add_ps(r, r));
        const __m128 isThick = _mm_cmpge_ps(r, half);
        const __m128 k = _mm_or_ps(_mm_and_ps(isThick, thick), _mm_andnot_ps(isThick, thin));
        _mm_storeu_ps(cov + i, _mm_max_ps(_mm_loadu_ps(cov + i), k));
    }
#else
    for (int i = 0; i < n; ++i, qx += 1) {
        const float t = std::min(std::max((qx * c.dx + qy * c.dy) * c.inv, 0.0f), 1.0f);
        const float ex = qx - c.dx * t, ey = qy - c.dy * t, d = std::sqrt(ex * ex + ey * ey);
        const float r = c.ra + c.dr * t;
        const float k = r >= 0.5f ? std::min(std::max(r + 0.5f - d, 0.0f), 1.0f)
                                  : std::min(std::max(1 - d, 0.0f), 1.0f) * 2 * r;
        cov[i] = std::max(cov[i], k);
    }
#endif
}

namespace {

#ifdef __SSE2__
// mul255 on eight 16-bit lanes.
inline __m128i mul255x8(__m128i a, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

}  // namespace

// Pixels [from, to) of a band row get the line's colour (`solid`, or `shades` per pixel) at the coverage
// in `cov`, added or composited over; a pixel of no coverage comes out as it was.
void LineDrawer::compositeRow(const float* cov, const uint32_t* shades, uint32_t solid, bool add,
                              uint32_t* row, int from, int to) {
    int x = from;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    for (; x + 4 <= to; x += 4) {
        const __m128i k = _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(cov + x), _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(k, zero)) == 0xffff) continue;
        // k in every channel of its pixel
        const __m128i kk = _mm_or_si128(_mm_or_si128(k, _mm_slli_epi32(k, 8)),
                                        _mm_slli_epi32(_mm_or_si128(k, _mm_slli_epi32(k, 8)), 16));
        const __m128i src = shades ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(shades + x))
                                   : _mm_set1_epi32(int(solid));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = mul255x8(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(kk, zero));
        const __m128i hi = mul255x8(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(kk, zero));
        __m128i out;
        if (add) {
            out = _mm_adds_epu8(_mm_packus_epi16(lo, hi), dst);
        } else {
            const __m128i invLo =
                _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xff), 0xff));
            const __m128i invHi =
                _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xff), 0xff));
            const __m128i dLo = mul255x8(_mm_unpacklo_epi8(dst, zero), invLo);
            const __m128i dHi = mul255x8(_mm_unpackhi_epi8(dst, zero), invHi);
            out = _mm_packus_epi16(_mm_add_epi16(lo, dLo), _mm_add_epi16(hi, dHi));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
#endif
    for (; x < to; ++x) {
        const uint32_t k = uint32_t(cov[x] * 255.0f + 0.5f);
        if (k == 0) continue;
        const uint32_t s = shades ? shades[x] : solid, dst = row[x];
        const uint32_t sa = mul255(s >> 24, k);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sc = mul255((s >> shift) & 255, k), dc = (dst >> shift) & 255;
            out |= (add ? std::min(255u, sc + dc) : sc + mul255(dc, 255 - sa)) << shift;
        }
        row[x] = out;
    }
}

// Per row of the band, each capsule that reaches it adds its coverage of the pixels near its axis; the
// line's coverage is the largest, so where its pieces overlap it still covers once. A pixel's coverage
// falls from 1 to 0 over the pixel across the line's edge. A piece thinner than a pixel keeps a pixel-wide
// ramp carrying its own width of coverage, as the area it covers would.
void LineDrawer::cover(Band& band, const Prepared& p) const {
    const bool shaded = p.pieceFirst != UINT32_MAX;
    if (shaded && !shade(band, p)) return;
    const int rows = band.y1 - band.y0;
    const auto [x0, y0, x1, y1] = boxIn(band, p);
    if (x1 <= x0 || y1 <= y0) return;
    // A row of coverage per band row (whole groups of four pixels may run past the band's width), and
    // each row's stretch [lo, hi] that capsules reached. Kept per thread, not per band: bands come in
    // several heights, and a thread draws one at a time.
    thread_local std::vector<float> coverage;
    thread_local std::vector<int> stretches;
    const size_t covStride = size_t(band.width) + 4;
    if (coverage.size() < covStride * size_t(rows)) coverage.assign(covStride * size_t(rows), 0.0f);
    if (stretches.size() < 2 * size_t(rows)) stretches.assign(2 * size_t(rows), 0);
    int* spans = stretches.data();
    for (int y = y0; y < y1; ++y) spans[2 * y] = x1, spans[2 * y + 1] = x0 - 1;
    const Capsule* caps = capsules_.data() + p.first;
    for (uint32_t i = 0; i < p.count; ++i) {
        const Capsule& c = caps[i];
        if (c.reach < 0) continue;
        const int from = std::max(y0, within(std::floor(c.minY - float(band.y0)), 0, rows));
        const int to = std::min(y1, within(std::ceil(c.maxY - float(band.y0)), 0, rows));
        for (int y = from; y < to; ++y) {
            const float cy = float(band.y0 + y) + 0.5f;
            // The stretch of the axis within `reach` rows of this one, widened by `reach`.
            float t0 = 0, t1 = 1;
            if (c.invDy != 0) {
                t0 = (cy - c.reach - c.ay) * c.invDy, t1 = (cy + c.reach - c.ay) * c.invDy;
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::max(t0, 0.0f), t1 = std::min(t1, 1.0f);
            }
            const float xa = c.ax + c.dx * t0, xb = c.ax + c.dx * t1;
            // Clamped first, so truncation is the floor (no library call per row), and the end rounds up.
            const int left = int(std::clamp(std::min(xa, xb) - c.reach, float(x0), float(x1)));
            const float end = std::clamp(std::max(xa, xb) + c.reach, float(x0), float(x1));
            // Whole groups of four pixels: the coverage past the stretch is this capsule's true coverage.
            const int right = left + ((int(end) + (float(int(end)) < end) - left + 3) & ~3);
            if (left >= right) continue;
            float* cov = coverage.data() + size_t(y) * covStride;
            int &lo = spans[2 * y], &hi = spans[2 * y + 1];
            // Clear what the row's stretch grows by, gaps included.
            if (lo > hi) {
                std::fill(cov + left, cov + right, 0.0f);
                lo = left, hi = right - 1;
            } else {
                if (left < lo) std::fill(cov + left, cov + lo, 0.0f);
                if (right - 1 > hi) std::fill(cov + hi + 1, cov + right, 0.0f);
                lo = std::min(lo, left), hi = std::max(hi, right - 1);
            }
            coverRow(c, float(left) + 0.5f - c.ax, cy - c.ay, cov + left, right - left);
        }
    }
    cairo_surface_flush(band.surface.get());
    unsigned char* data = cairo_image_surface_get_data(band.surface.get());
    const int stride = cairo_image_surface_get_stride(band.surface.get());
    const unsigned char* colours = shaded ? cairo_image_surface_get_data(band.scratch.get()) : nullptr;
    const int colourStride = shaded ? cairo_image_surface_get_stride(band.scratch.get()) : 0;
    const uint32_t solid = premultipliedArgb(p.color);
    const bool add = p.item->blend == BlendMode::Additive;
    for (int y = y0; y < y1; ++y) {
        const int lo = spans[2 * y], hi = std::min(spans[2 * y + 1], band.width - 1);
        if (lo > hi) continue;
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        const auto* shades =
            shaded ? reinterpret_cast<const uint32_t*>(colours + size_t(y) * colourStride) : nullptr;
        compositeRow(coverage.data() + size_t(y) * covStride, shades, solid, add, row, lo, hi + 1);
    }
    cairo_surface_mark_dirty(band.surface.get());
}

}  // namespace qelt
