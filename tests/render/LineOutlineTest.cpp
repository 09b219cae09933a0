// A line of one width is the shape Cairo strokes with round joins and ends: the line drawer fills its
// outline, and where it turns, doubles back, crosses itself or barely bends it must cover the same
// pixels as Cairo's own stroker, within the antialiasing of an edge.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/Rasterizer.h"

using namespace qelt;

namespace {

constexpr int kSize = 200;

struct Shape {
    const char* name;
    std::vector<Vec3> points;  // screen pixels, origin bottom-left
    float width;
};

std::vector<Vec3> arc(float cx, float cy, float r, int n) {
    std::vector<Vec3> pts;
    for (int i = 0; i <= n; ++i) {
        float a = 2.4f * float(i) / float(n);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
    }
    return pts;
}

std::vector<Shape> shapes() {
    return {
        {"sharp turns both ways", {{20, 20, 0}, {100, 40, 0}, {40, 120, 0}, {170, 150, 0}, {120, 30, 0}}, 14},
        {"doubles back", {{30, 100, 0}, {170, 100, 0}, {60, 104, 0}}, 12},
        {"crosses itself", {{20, 20, 0}, {180, 180, 0}, {180, 20, 0}, {20, 180, 0}}, 9},
        {"gentle curve", arc(100, 40, 120, 60), 7},
        {"thin, many short pieces", arc(60, 100, 50, 200), 1.5f},
    };
}

// A clip (screen pixels, origin bottom-left), or none.
constexpr Rect kNoClip{0, 0, kSize, kSize}, kClip{30, 25, 120, 130};

// Cairo's stroke of the same points in the same device pixels, white over black.
std::vector<uint32_t> stroked(const Shape& s, Rect clip = kNoClip) {
    std::vector<uint32_t> px(kSize * kSize, 0xff000000u);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                                CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
    cairo_t* cr = cairo_create(surf);
    cairo_rectangle(cr, clip.x, kSize - clip.y - clip.height, clip.width, clip.height);
    cairo_clip(cr);
    for (const Vec3& p : s.points) cairo_line_to(cr, p.x, kSize - p.y);
    cairo_set_line_width(cr, s.width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    return px;
}

// The line drawer's pixels for the same shape, white over black.
RenderTarget drawn(const Shape& s, Rect clip = kNoClip) {
    DisplayList list;
    if (clip.width < kSize) list.setClip(clip);
    list.addLine(DrawSpace::Screen, s.points, s.width, Color::white());
    RenderTarget target(kSize, kSize);
    Rasterizer r(2);
    r.renderScreen(list, target, Color::black());
    return target;
}

// Also under a clip, where the line is filled by Cairo through its outline.
TEST(LineOutline, OneWidthLineCoversWhatCairoStrokesWithRoundJoinsAndEnds) {
    for (const Shape& s : shapes())
        for (Rect clip : {kNoClip, kClip}) {
            SCOPED_TRACE(std::string(s.name) + (clip.width < kSize ? ", clipped" : ""));
            const RenderTarget target = drawn(s, clip);
            std::vector<uint32_t> want = stroked(s, clip);
            int off = 0, worst = 0;
            long covered = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    int got = int((target.pixels()[size_t(y) * kSize + x] >> 16) & 255),
                        expect = int((want[size_t(y) * kSize + x] >> 16) & 255);
                    covered += expect > 128;
                    int d = std::abs(got - expect);
                    worst = std::max(worst, d);
                    off += d > 40;
                }
            EXPECT_GT(covered, 100) << "the reference draws the shape";
            // Only edge pixels may differ, and only by part of their coverage.
            EXPECT_LE(off, covered / 100 + 3) << "pixels off by more than a sixth; worst " << worst;
            EXPECT_LT(worst, 128);
        }
}

// A line thinner than a pixel is as faint as the area it covers: over its length it adds what Cairo's
// stroke of it adds, and no pixel of it is much brighter or fainter.
TEST(LineOutline, ALineThinnerThanAPixelIsAsFaintAsItsArea) {
    for (float width : {0.3f, 0.6f, 1.0f}) {
        SCOPED_TRACE(width);
        Shape s{"hair", {{10, 30, 0}, {190, 60, 0}, {100, 190, 0}}, width};
        const RenderTarget target = drawn(s);
        std::vector<uint32_t> want = stroked(s);
        long got = 0, expect = 0;
        int worst = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            int g = int((target.pixels()[size_t(i)] >> 16) & 255), e = int((want[size_t(i)] >> 16) & 255);
            got += g, expect += e;
            worst = std::max(worst, std::abs(g - e));
        }
        EXPECT_NEAR(double(got), double(expect), 0.08 * double(expect));
        EXPECT_LT(worst, 64);
    }
}

// A vertex of no width splits a line; a lone vertex between two such is a round dot. Where the dot lies on
// a run of the same line, a see-through line still covers once: neither darker nor cut out.
TEST(LineOutline, DotOnItsOwnLineCoversOnce) {
    const Color half{1, 1, 1, 0.5f};
    std::vector<LinePoint> pts = {{{20, 100, 0}, 16, half}, {{180, 100, 0}, 16, half},
                                  {{180, 60, 0}, 0, half},  {{100, 100, 0}, 16, half},
                                  {{60, 60, 0}, 0, half},   {{60, 20, 0}, 12, half},
                                  {{60, 180, 0}, 12, half}};
    DisplayList list;
    list.addLine(DrawSpace::Screen, pts);
    RenderTarget target(kSize, kSize);
    Rasterizer r(1);
    r.renderScreen(list, target, Color::black());
    Color32 run = target.pixel(40, 100);
    EXPECT_NEAR(run.r, 128, 2);
    EXPECT_EQ(target.pixel(100, 100), run) << "the dot on the run";
    EXPECT_EQ(target.pixel(60, 100), run) << "the crossing of two runs";
    EXPECT_EQ(target.pixel(100, 130), (Color32{0, 0, 0, 255})) << "outside";
}

}  // namespace
