// A line whose colour changes along it is shaded as a Cairo mesh of colours would shade it: a square of
// each vertex's colour under its round join, then each segment's patch blending from one vertex colour to
// the next, later patches over earlier ones. The reference here builds that mesh with Cairo, paints it
// through the line's own coverage (the same line drawn in opaque white), and composites it as the line's
// blend does over the same background. Lines cross the rasterizer's band edges, turn sharply, double
// back, cross themselves and taper.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/render/Rasterizer.h"

using namespace qelt;

namespace {

constexpr int kSize = 200;

struct Case {
    const char* name;
    std::vector<LinePoint> points;  // screen pixels, origin bottom-left
    BlendMode blend = BlendMode::Alpha;
};

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kYellow{1, 1, 0, 0.6f};
const Color kClear{1, 1, 1, 0}, kMist{0.9f, 0.92f, 0.95f, 0.8f};

std::vector<LinePoint> along(std::vector<Vec3> at, std::vector<float> widths, std::vector<Color> colours) {
    std::vector<LinePoint> pts;
    for (size_t i = 0; i < at.size(); ++i)
        pts.push_back(
            {at[i], widths[std::min(i, widths.size() - 1)], colours[std::min(i, colours.size() - 1)]});
    return pts;
}

// A trail of smoke: a gentle curve from clear to misty, narrowing, over every band.
std::vector<LinePoint> trail(int n, float wide, float narrow) {
    std::vector<LinePoint> pts;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / float(n - 1);
        Color c = kClear;
        c.a = kMist.a * t;
        pts.push_back({{100 + 60 * std::sin(3 * t), 10 + 180 * t, 0}, wide + (narrow - wide) * t, c});
    }
    return pts;
}

std::vector<Case> cases() {
    return {
        {"red to blue across a band edge, wide", along({{20, 20, 0}, {180, 180, 0}}, {40}, {kRed, kBlue})},
        {"thin, along a band edge", along({{10, 136, 0}, {190, 136, 0}}, {1.5f}, {kGreen, kRed})},
        {"sharp turns both ways, a colour per vertex",
         along({{20, 20, 0}, {100, 40, 0}, {40, 120, 0}, {170, 150, 0}, {120, 30, 0}}, {14, 24, 8, 18, 12},
               {kRed, kGreen, kBlue, kYellow, kRed})},
        {"doubles back", along({{30, 100, 0}, {170, 100, 0}, {60, 110, 0}}, {12}, {kBlue, kYellow, kRed})},
        {"crosses itself, see-through", along({{20, 20, 0}, {180, 180, 0}, {180, 20, 0}, {20, 180, 0}}, {9},
                                              {kYellow, {0, 1, 1, 0.3f}, kYellow, {1, 0, 1, 0.9f}})},
        {"a trail of smoke, tapering", trail(25, 20, 4)},
        {"a trail of smoke, added", trail(12, 30, 10), BlendMode::Additive},
        {"clear to red, added", along({{10, 40, 0}, {190, 160, 0}}, {30}, {kClear, kRed}),
         BlendMode::Additive},
    };
}

const Color kGround{0.2f, 0.25f, 0.4f, 1};

// The line over `ground`; no points: the ground alone.
std::vector<uint32_t> drawn(const std::vector<LinePoint>& pts, BlendMode blend, Color ground) {
    DisplayList list;
    if (!pts.empty()) list.addLine(DrawSpace::Screen, pts, {}, blend);
    RenderTarget target(kSize, kSize);
    Rasterizer r(3);
    r.renderScreen(list, target, ground);
    return {target.pixels(), target.pixels() + kSize * kSize};
}

// The old shading: the mesh of squares and segment patches, a pixel wider than the line, painted alone.
std::vector<uint32_t> meshColours(const std::vector<LinePoint>& pts) {
    std::vector<uint32_t> px(kSize * kSize, 0);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                                CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
    cairo_t* cr = cairo_create(surf);
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    auto corner = [&](int k, Color c) {
        cairo_mesh_pattern_set_corner_color_rgba(mesh, k, c.r, c.g, c.b, c.a);
    };
    auto x = [&](size_t i) { return pts[i].position.x; };
    auto y = [&](size_t i) { return kSize - pts[i].position.y; };
    for (size_t i = 0; i < pts.size(); ++i) {
        float r = pts[i].width / 2 + 1;
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, x(i) - r, y(i) - r);
        cairo_mesh_pattern_line_to(mesh, x(i) + r, y(i) - r);
        cairo_mesh_pattern_line_to(mesh, x(i) + r, y(i) + r);
        cairo_mesh_pattern_line_to(mesh, x(i) - r, y(i) + r);
        for (int k = 0; k < 4; ++k) corner(k, pts[i].color);
        cairo_mesh_pattern_end_patch(mesh);
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float dx = x(i + 1) - x(i), dy = y(i + 1) - y(i), len = std::hypot(dx, dy);
        float nx = -dy / len, ny = dx / len, ra = pts[i].width / 2 + 1, rb = pts[i + 1].width / 2 + 1;
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, x(i) + nx * ra, y(i) + ny * ra);
        cairo_mesh_pattern_line_to(mesh, x(i + 1) + nx * rb, y(i + 1) + ny * rb);
        cairo_mesh_pattern_line_to(mesh, x(i + 1) - nx * rb, y(i + 1) - ny * rb);
        cairo_mesh_pattern_line_to(mesh, x(i) - nx * ra, y(i) - ny * ra);
        corner(0, pts[i].color), corner(1, pts[i + 1].color), corner(2, pts[i + 1].color);
        corner(3, pts[i].color);
        cairo_mesh_pattern_end_patch(mesh);
    }
    cairo_set_source(cr, mesh);
    cairo_paint(cr);
    cairo_pattern_destroy(mesh);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    return px;
}

int channel(uint32_t p, int shift) {
    return int((p >> shift) & 255);
}

TEST(LineShading, ColoursAlongALineAreThoseOfItsMeshOfColours) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::vector<LinePoint> white = c.points;
        for (LinePoint& p : white) p.color = Color::white();
        const std::vector<uint32_t> cover = drawn(white, BlendMode::Alpha, Color::black());
        const std::vector<uint32_t> colours = meshColours(c.points), got = drawn(c.points, c.blend, kGround);
        const uint32_t ground = drawn({}, BlendMode::Alpha, kGround)[0];
        long shown = 0, off = 0, spilled = 0;
        int worst = 0;
        double sum = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            const double k = channel(cover[size_t(i)], 16) / 255.0;
            if (k == 0) {
                spilled += got[size_t(i)] != ground;
                continue;
            }
            ++shown;
            const double alpha = channel(colours[size_t(i)], 24) * k;
            for (int shift : {0, 8, 16}) {
                const double source = channel(colours[size_t(i)], shift) * k, under = channel(ground, shift);
                const double want =
                    std::min(255.0, source + under * (c.blend == BlendMode::Alpha ? 1 - alpha / 255 : 1));
                const int d = std::abs(channel(got[size_t(i)], shift) - int(std::lround(want)));
                worst = std::max(worst, d);
                sum += d;
                off += d > 6;
            }
        }
        ASSERT_GT(shown, 300) << "the line shows";
        EXPECT_EQ(spilled, 0) << "pixels changed outside the line";
        // Cairo's mesh is sampled on its own grid, so a few pixels where patches meet may differ more.
        EXPECT_LT(sum / double(shown * 3), 0.65) << "mean difference; worst " << worst;
        EXPECT_LE(off, shown / 200 + 2) << "channels off by more than 6; worst " << worst;
    }
}

}  // namespace
