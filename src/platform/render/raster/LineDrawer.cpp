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

// Wound as the segments are (increasing angle: positive area in device pixels).
void addCircle(cairo_t* cr, float cx, float cy, float r) {
    int k = 0;
    // A polygon of n sides strays r (1 - cos(pi / n)) ~ r (pi / n)^2 / 2 from its circle.
    while (k + 1 < kCircleSteps && r * 4.93f / float((8 << k) * (8 << k)) > 0.1f) ++k;
    int n = 8 << k;
    cairo_new_sub_path(cr);
    for (int i = 0; i < n; ++i) cairo_line_to(cr, cx + r * kCircles.x[k][i], cy + r * kCircles.y[k][i]);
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
        }
        oneColour = oneColour && pt.color == pts[0].color;
        points_.push_back(pr);
    }
    p.count = uint32_t(points_.size()) - p.first;
    // Where a line barely turns, its segments' square ends meet within a tenth of a pixel: no join needed.
    Point* q = points_.data() + p.first;
    for (uint32_t i = 1; i + 1 < p.count; ++i) {
        const Point &a = q[i - 1], &b = q[i], &c = q[i + 1];
        if (a.r < 0 || b.r < 0 || c.r < 0) continue;
        float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        if (lu < 1e-4f || lv < 1e-4f) continue;
        float cross = std::fabs(ux * vy - uy * vx) / (lu * lv), dot = ux * vx + uy * vy;
        q[i].join = dot <= 0 || b.r * cross > 0.1f;
    }
    p.color = pts[0].color;
    p.visible = p.maxY >= p.minY;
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

// Every sub-shape of a line is wound the same way, so overlaps fill once under the non-zero rule.
void addSegment(cairo_t* cr, float ax, float ay, float ar, float bx, float by, float br) {
    if (std::hypot(bx - ax, by - ay) < 1e-4f) return;
    float px[4], py[4];
    segmentCorners(ax, ay, ar, bx, by, br, 0, px, py);
    float area = 0;
    for (int i = 0; i < 4; ++i) area += px[i] * py[(i + 1) % 4] - px[(i + 1) % 4] * py[i];
    cairo_new_sub_path(cr);
    if (area >= 0) {
        for (int i = 0; i < 4; ++i) cairo_line_to(cr, px[i], py[i]);
    } else {
        for (int i = 3; i >= 0; --i) cairo_line_to(cr, px[i], py[i]);
    }
    cairo_close_path(cr);
}

}  // namespace

void LineDrawer::draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& f) {
    (void)f;
    cairo_new_path(cr);
    // Only the pieces that reach the band's rows (and its antialiased rim) go into its path.
    float top = float(band.y0) - 1, bottom = float(band.y1) + 1;
    const Point* pts = points_.data() + p.first;
    for (uint32_t i = 0; i < p.count; ++i) {
        const Point& a = pts[i];
        if (a.r < 0) continue;
        if (a.join && a.y + a.r >= top && a.y - a.r <= bottom) addCircle(cr, a.x, a.y, a.r);
        if (i + 1 == p.count || pts[i + 1].r < 0) continue;
        const Point& b = pts[i + 1];
        float reach = std::max(a.r, b.r);
        if (std::max(a.y, b.y) + reach >= top && std::min(a.y, b.y) - reach <= bottom)
            addSegment(cr, a.x, a.y, a.r, b.x, b.y, b.r);
    }
    if (p.pieceFirst == UINT32_MAX)
        cairo_set_source_rgba(cr, p.color.r, p.color.g, p.color.b, p.color.a);
    else
        cairo_set_source(cr, meshes_[p.pieceFirst].get());
    cairo_fill(cr);
}

}  // namespace qelt
