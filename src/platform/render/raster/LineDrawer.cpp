#include "platform/render/raster/LineDrawer.h"

#include <algorithm>
#include <cmath>

namespace qelt {

void LineDrawer::beginFrame() {
    points_.clear();
    meshes_.clear();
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

void setCorner(cairo_pattern_t* mesh, int corner, Color c) {
    cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.r, c.g, c.b, c.a);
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
    // Each segment's unit normal (to its left on screen) sits on its first vertex.
    for (uint32_t i = 0; i + 1 < p.count; ++i) {
        Point &a = q[i], &b = q[i + 1];
        if (a.r < 0 || b.r < 0) continue;
        float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        a.nx = -dy / len, a.ny = dx / len;
    }
    // Where a line barely turns, its segments' square ends meet within a tenth of a pixel: no join needed.
    for (uint32_t i = 1; i + 1 < p.count; ++i) {
        const Point &a = q[i - 1], &c = q[i + 1];
        Point& b = q[i];
        if (a.r < 0 || b.r < 0 || c.r < 0) continue;
        float cross = a.nx * b.ny - a.ny * b.nx, dot = a.nx * b.nx + a.ny * b.ny;
        b.join = dot <= 0 || b.r * std::fabs(cross) > 0.1f;
        b.turn = cross != 0 || dot > 0 ? cross : -1;  // a line that turns straight back: round on its left
        b.angle = std::atan2(std::fabs(cross), dot);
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
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    const Point* v = points_.data() + p.first;
    for (uint32_t i = 0; i < p.count; ++i) {
        if (v[i].r < 0) continue;
        float r = v[i].r + 1;
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, v[i].x - r, v[i].y - r);
        cairo_mesh_pattern_line_to(mesh, v[i].x + r, v[i].y - r);
        cairo_mesh_pattern_line_to(mesh, v[i].x + r, v[i].y + r);
        cairo_mesh_pattern_line_to(mesh, v[i].x - r, v[i].y + r);
        for (int c = 0; c < 4; ++c) setCorner(mesh, c, v[i].color);
        cairo_mesh_pattern_end_patch(mesh);
    }
    for (uint32_t i = 0; i + 1 < p.count; ++i) {
        const Point &a = v[i], &b = v[i + 1];
        if (a.r < 0 || b.r < 0) continue;
        float px[4], py[4];
        segmentCorners(a.x, a.y, a.r, b.x, b.y, b.r, 1, px, py);
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, px[0], py[0]);
        for (int k = 1; k < 4; ++k) cairo_mesh_pattern_line_to(mesh, px[k], py[k]);
        setCorner(mesh, 0, a.color);
        setCorner(mesh, 1, b.color);
        setCorner(mesh, 2, b.color);
        setCorner(mesh, 3, a.color);
        cairo_mesh_pattern_end_patch(mesh);
    }
    p.pieceFirst = uint32_t(meshes_.size());
    meshes_.emplace_back(mesh);
}

namespace {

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
    if (p.pieceFirst == UINT32_MAX)
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
    else
        cairo_set_source(cr, meshes_[p.pieceFirst].get());
    cairo_fill(cr);
}

}  // namespace qelt
