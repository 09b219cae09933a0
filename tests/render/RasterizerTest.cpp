#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <new>

#include "platform/render/Rasterizer.h"
#include "platform/render/SceneRenderer.h"

// Counts every C++ allocation, to check that steady-state frames make none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// std::stable_sort's buffer comes from the nothrow form; it must be ours too, since our delete frees
// it (a sanitizer's own nothrow new would not match).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace qelt;

namespace {

std::shared_ptr<Texture> solidTexture(int w, int h, Color32 c) {
    auto t = Texture::create(w, h);
    t->fill(c);
    return t;
}

// Texture whose quadrants differ: bottom-left red, top-left green, top-right blue, bottom-right white.
std::shared_ptr<Texture> quadrantTexture(int n) {
    auto t = Texture::create(n, n);
    std::vector<Color32> px(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool left = x < n / 2, bottom = y < n / 2;
            px[y * n + x] = bottom ? (left ? Color32{255, 0, 0, 255} : Color32{255, 255, 255, 255})
                                   : (left ? Color32{0, 255, 0, 255} : Color32{0, 0, 255, 255});
        }
    t->setPixels32(px);
    return t;
}

// The 16-pixel quadrant texture on `quad` in the world, drawn by `cam` into a 180 x 320 target.
RenderTarget quadrantsSeenBy(CameraView& cam, const Quad& quad) {
    RenderTarget target(180, 320);
    cam.pixelWidth = target.width();
    cam.pixelHeight = target.height();
    DisplayList list;
    ImageDraw d;
    d.quad = quad;
    d.texture = quadrantTexture(16);
    list.addImage(d);
    Rasterizer r(1);
    r.render(list, cam, target);
    return target;
}

void expectColor(const RenderTarget& t, int x, int y, Color32 want, int tol = 3) {
    Color32 got = t.pixel(x, y);
    EXPECT_NEAR(got.r, want.r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.a, want.a, tol) << "at " << x << "," << y;
}

constexpr Color32 kBlack{0, 0, 0, 255};
constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

}  // namespace

TEST(Rasterizer, SpriteTintIsMultipliedWithThePicture) {
    struct Case {
        Color32 texel;
        Color tint;
        Color32 want;
    } cases[] = {
        {{255, 255, 255, 255}, {1, 0, 0, 1}, {255, 0, 0, 255}},
        {{128, 255, 255, 255}, {1, 0.5f, 1, 1}, {128, 128, 255, 255}},
        {{255, 255, 255, 255}, {0, 0, 1, 0.5f}, {0, 0, 128, 255}},  // half alpha over black
        {{255, 128, 0, 128}, {0.5f, 1, 1, 1}, {64, 64, 0, 255}},    // a see-through coloured texel
        {{255, 128, 0, 255}, {0.5f, 1, 1, 0.5f}, {64, 64, 0, 255}},
    };
    Rasterizer r(1);
    RenderTarget target(64, 64);
    for (const Case& c : cases) {
        DisplayList list;
        ImageDraw d;
        d.quad = Quad::screen({10, 10, 40, 40});
        d.sprite = Sprite::fromTexture(solidTexture(8, 8, c.texel));
        d.color = c.tint;
        list.addImage(d);
        r.renderScreen(list, target, Color::black());
        expectColor(target, 30, 30, c.want, 2);
        expectColor(target, 5, 5, kBlack, 0);
        expectColor(target, 55, 30, kBlack, 0);
    }
}

TEST(Rasterizer, FilledImageShowsTheFilledPartOnly) {
    struct Case {
        FillMethod method;
        float amount;
        int origin;
        // Probe points in a 100x100 image at (0,0): a pixel that must be filled and one that must not.
        Vec2 filled, empty;
    } cases[] = {
        {FillMethod::Horizontal, 0.5f, 0, {25, 50}, {75, 50}},
        {FillMethod::Horizontal, 0.5f, 1, {75, 50}, {25, 50}},
        {FillMethod::Vertical, 0.5f, 0, {50, 25}, {50, 75}},
        {FillMethod::Vertical, 0.5f, 1, {50, 75}, {50, 25}},
        {FillMethod::Radial360, 0.5f, 0, {25, 50}, {75, 50}},   // from the bottom, clockwise: the left half
        {FillMethod::Radial360, 0.25f, 2, {75, 75}, {25, 75}},  // from the top, clockwise: upper right
        {FillMethod::Horizontal, 1.0f, 0, {95, 50}, {-1, -1}},
        {FillMethod::Radial360, 1.0f, 0, {75, 50}, {-1, -1}},
        {FillMethod::Vertical, 0.0f, 0, {-1, -1}, {50, 5}},
        {FillMethod::Radial360, -3.0f, 0, {-1, -1}, {25, 50}},  // clamped to 0
    };
    Rasterizer r(1);
    RenderTarget target(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.method) << " " << c.amount << " " << c.origin);
        DisplayList list;
        ImageDraw d;
        d.quad = Quad::screen({0, 0, 100, 100});
        d.sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite));
        d.type = ImageType::Filled;
        d.fillMethod = c.method;
        d.fillAmount = c.amount;
        d.fillOrigin = c.origin;
        list.addImage(d);
        r.renderScreen(list, target, Color::black());
        if (c.filled.x >= 0) expectColor(target, int(c.filled.x), int(c.filled.y), kWhite, 2);
        if (c.empty.x >= 0) expectColor(target, int(c.empty.x), int(c.empty.y), kBlack, 2);
    }
}

TEST(Rasterizer, NineSliceKeepsCornersUnscaled) {
    // 30x30 picture: 10-pixel red corners, green edges, blue middle.
    auto tex = Texture::create(30, 30);
    std::vector<Color32> px(900);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            int edges = (x < 10 || x >= 20) + (y < 10 || y >= 20);
            px[y * 30 + x] = edges == 2 ? kRed : edges == 1 ? kGreen : kBlue;
        }
    tex->setPixels32(px);
    DisplayList list;
    ImageDraw d;
    d.quad = Quad::screen({0, 0, 200, 100});
    d.sprite = Sprite::create(tex, {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
    d.type = ImageType::Sliced;
    list.addImage(d);
    RenderTarget target(200, 100);
    Rasterizer r(1);
    r.renderScreen(list, target, Color::black());
    for (Vec2 p : {Vec2{2, 2}, Vec2{7, 7}, Vec2{192, 92}, Vec2{197, 3}, Vec2{3, 97}})
        expectColor(target, p.x, p.y, kRed, 8);
    // Probes stay a texel inside each cell: bilinear sampling blends across a cell's edge as any GPU would.
    for (Vec2 p : {Vec2{25, 5}, Vec2{175, 5}, Vec2{5, 25}, Vec2{100, 95}, Vec2{195, 50}})
        expectColor(target, p.x, p.y, kGreen, 8);
    expectColor(target, 100, 50, kBlue, 8);
    expectColor(target, 25, 25, kBlue, 8);
}

TEST(Rasterizer, PreserveAspectLetterboxes) {
    DisplayList list;
    ImageDraw d;
    d.quad = Quad::screen({0, 0, 100, 100});
    d.texture = solidTexture(20, 10, kRed);
    d.preserveAspect = true;
    list.addImage(d);
    RenderTarget target(100, 100);
    Rasterizer r(1);
    r.renderScreen(list, target, Color::black());
    expectColor(target, 50, 50, kRed);
    expectColor(target, 2, 27, kRed);
    expectColor(target, 50, 22, kBlack);
    expectColor(target, 50, 78, kBlack);
}

TEST(Rasterizer, WorldQuadFacingTheCameraLandsWhereWorldToScreenSays) {
    CameraView cam;
    cam.position = {0, 1, -10};
    cam.fieldOfView = 60;
    cam.clearColor = {0, 0, 0, 1};
    const RenderTarget target = quadrantsSeenBy(cam, Quad::worldRect({0.5f, 0, 0}, {4, 4}));
    Vec3 bl = cam.worldToScreen({-1.5f, -2, 0}), tr = cam.worldToScreen({2.5f, 2, 0});
    Vec3 c = cam.worldToScreen({0.5f, 0, 0});
    auto at = [&](float fx, float fy) { return Vec2{bl.x + (tr.x - bl.x) * fx, bl.y + (tr.y - bl.y) * fy}; };
    auto probe = [&](Vec2 p, Color32 want) { expectColor(target, int(p.x), int(p.y), want, 4); };
    probe(at(0.25f, 0.25f), kRed);
    probe(at(0.25f, 0.75f), kGreen);
    probe(at(0.75f, 0.75f), kBlue);
    probe(at(0.75f, 0.25f), kWhite);
    // The edges: one pixel inside is covered, one pixel outside is clear.
    probe({bl.x + 1.5f, c.y - 20}, kRed);
    probe({bl.x - 1.5f, c.y}, kBlack);
    probe({tr.x - 1.5f, c.y + 20}, kBlue);
    probe({tr.x + 1.5f, c.y}, kBlack);
    probe({c.x - 20, tr.y - 1.5f}, kGreen);
    probe({c.x, tr.y + 1.5f}, kBlack);
    probe({c.x, bl.y - 1.5f}, kBlack);
}

TEST(Rasterizer, SortingOrderBeatsSubmissionAndFartherWorldItemsDrawFirst) {
    DisplayList list;
    list.addSolid(Quad::screen({0, 0, 50, 50}), {1, 0, 0, 1}, SortKey{0, 5});
    list.addSolid(Quad::screen({0, 0, 50, 50}), {0, 1, 0, 1}, SortKey{0, 0});
    CameraView cam;
    list.addSolid(Quad::worldRect({0, 0, 5}, {1, 1}), {0, 0, 1, 1}, SortKey{0, 10});  // near: on top
    list.addSolid(Quad::worldRect({0, 0, 9}, {4, 4}), {1, 1, 1, 1}, SortKey{0, 10});  // far
    RenderTarget target(100, 100);
    Rasterizer r(1);
    r.render(list, cam, target);
    expectColor(target, 10, 10, kRed);
    expectColor(target, 50, 50, kBlue);
    expectColor(target, 50, 64, kWhite);
}

TEST(Rasterizer, ThickTranslucentLineCoversEvenlyWithRoundJoins) {
    DisplayList list;
    std::vector<Vec3> pts = {{10, 50, 0}, {50, 50, 0}, {90, 80, 0}};
    list.addLine(DrawSpace::Screen, pts, 10, {1, 1, 1, 0.5f});
    RenderTarget target(100, 100);
    Rasterizer r(1);
    r.renderScreen(list, target, Color::black());
    Color32 mid = target.pixel(30, 50);
    EXPECT_NEAR(mid.r, 128, 2);
    EXPECT_EQ(target.pixel(50, 50), mid);  // the joint is not blended twice
    EXPECT_EQ(target.pixel(30, 60), kBlack);
}

// A frame with one of everything: picture, slanted radial fill, wave line, particles, sphere, text.
void buildBusyList(DisplayList& list) {
    list.clear();
    ImageDraw bg;
    bg.quad = Quad::screen({0, 0, 360, 640});
    bg.texture = quadrantTexture(64);
    bg.preserveAspect = true;
    list.addImage(bg);
    ImageDraw radial;
    radial.quad = Quad::worldRect({0, 1, 0}, {3, 3}, Quat::fromEuler({0, 40, 0}));
    radial.sprite = Sprite::fromTexture(quadrantTexture(32));
    radial.type = ImageType::Filled;
    radial.fillMethod = FillMethod::Radial360;
    radial.fillAmount = 0.63f;
    radial.color = {1, 0.5f, 0.8f, 0.9f};
    list.addImage(radial);
    std::vector<Vec3> wave;
    for (int i = 0; i < 40; ++i) wave.push_back({-3 + i * 0.15f, 0.5f * std::sin(i * 0.4f), 0});
    list.addLine(DrawSpace::World, wave, 0.05f, {0, 1, 1, 0.8f});
    std::vector<Particle> parts;
    for (int i = 0; i < 100; ++i)
        parts.push_back({{std::sin(i * 1.3f) * 3, std::cos(i * 0.7f) * 4, float(i % 5)},
                         0.3f,
                         Color::fromHsv(i / 100.0f, 1, 1, 0.7f),
                         float(i * 7)});
    list.addParticles(DrawSpace::World, parts, nullptr);
    list.addSphere({1, 2, 2}, 0.8f, {1, 0.8f, 0.2f, 1});
    TextStyle style;
    style.pixelSize = 28;
    style.align = TextAlign::Center;
    style.vAlign = TextVAlign::Middle;
    list.addText({20, 300, 320, 120}, "Happy Birthday जय श्री राम", style);
    // A clipped screen picture and a clipped world plane.
    list.setClip(Rect{40, 40, 100, 60});
    list.addImage(bg);
    list.setClip(Quad::worldRect({0, -1, 0}, {2, 1}));
    ImageDraw plane;
    plane.quad = Quad::worldRect({0, -1, 0}, {3, 3});
    plane.texture = bg.texture;
    list.addImage(plane);
    list.clearClip();
}

TEST(Rasterizer, OneThreadAndAllThreadsGiveIdenticalPixels) {
    CameraView cam;
    cam.position = {0, 1, -10};
    cam.clearColor = {0.1f, 0.2f, 0.3f, 1};
    DisplayList list;
    buildBusyList(list);
    RenderTarget one(360, 640), two(360, 640), all(360, 640);
    Rasterizer r(1);
    r.render(list, cam, one);
    r.setThreadCount(2);
    r.render(list, cam, two);
    r.setThreadCount(0);
    EXPECT_GE(r.threadCount(), 1);
    r.render(list, cam, all);
    r.render(list, cam, all);  // and again, from the caches
    size_t bytes = size_t(one.stride()) * one.height();
    EXPECT_EQ(std::memcmp(one.pixels(), two.pixels(), bytes), 0);
    EXPECT_EQ(std::memcmp(one.pixels(), all.pixels(), bytes), 0);
}

TEST(Rasterizer, SlantedPlaneFollowsPerspectiveWithoutSeams) {
    // The recording camera's view: high above, looking down at the origin.
    CameraView cam;
    cam.position = {0, 14.7f, -10};
    cam.rotation = Quat::fromEuler({std::atan2(14.7f, 10.0f) / kDegToRad, 0, 0});
    cam.fieldOfView = 42.1f;
    const RenderTarget target = quadrantsSeenBy(cam, Quad::worldRect({0, 0, 0}, {10, 10}));
    // The middle of each quadrant (in the world) shows that quadrant's colour where the camera projects it.
    struct Probe {
        Vec3 world;
        Color32 want;
    } probes[] = {{{-2.5f, -2.5f, 0}, kRed},  {{-2.5f, 2.5f, 0}, kGreen}, {{2.5f, 2.5f, 0}, kBlue},
                  {{2.5f, -2.5f, 0}, kWhite}, {{-4.6f, 4.6f, 0}, kGreen}, {{4.6f, -4.6f, 0}, kWhite}};
    for (const Probe& p : probes) {
        Vec3 s = cam.worldToScreen(p.world);
        expectColor(target, int(s.x), int(s.y), p.want, 6);
    }
    // Every pixel well inside a quadrant is that quadrant's colour: no seam between mesh triangles.
    int bad = 0;
    for (float u = -4.5f; u <= -0.5f; u += 0.1f)
        for (float v = 0.5f; v <= 4.5f; v += 0.1f) {
            Vec3 s = cam.worldToScreen({u, v, 0});
            Color32 c = target.pixel(int(s.x), int(s.y));
            bad += c.g < 250 || c.r > 5 || c.b > 5;
        }
    EXPECT_EQ(bad, 0);
    expectColor(target, int(cam.worldToScreen({0, 7, 0}).x), int(cam.worldToScreen({0, 7, 0}).y), kBlack, 0);
}

TEST(Rasterizer, ShrunkPictureAveragesItsPixels) {
    // A one-pixel checkerboard drawn eight times smaller reads as even grey, not as a moire of black and
    // white.
    auto tex = Texture::create(256, 256);
    std::vector<Color32> px(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) px[i] = ((i % 256 + i / 256) % 2) ? kWhite : kBlack;
    tex->setPixels32(px);
    DisplayList list;
    ImageDraw d;
    d.quad = Quad::screen({0, 0, 37, 37});
    d.texture = tex;
    list.addImage(d);
    RenderTarget target(37, 37);
    Rasterizer r(1);
    r.renderScreen(list, target, Color::black());
    int lo = 255, hi = 0;
    for (int y = 2; y < 35; ++y)
        for (int x = 2; x < 35; ++x) {
            lo = std::min<int>(lo, target.pixel(x, y).r);
            hi = std::max<int>(hi, target.pixel(x, y).r);
        }
    EXPECT_GE(lo, 118);
    EXPECT_LE(hi, 138);
}

TEST(Rasterizer, SteadyFramesAllocateNothing) {
    CameraView cam;
    cam.position = {0, 1, -10};
    DisplayList list;
    RenderTarget target(360, 640);
    Rasterizer r(2);
    for (int i = 0; i < 3; ++i) {
        buildBusyList(list);
        r.render(list, cam, target);
    }
    buildBusyList(list);
    long before = gAllocations.load();
    r.render(list, cam, target);
    EXPECT_EQ(gAllocations.load() - before, 0);
}

namespace {

// Draws one item filling a 100 x 100 screen, cut to x 30..70, y 20..60, and checks the cut is exact.
void expectCutExactly(const char* what, void (*add)(DisplayList&)) {
    SCOPED_TRACE(what);
    DisplayList list;
    list.setClip(Rect{30, 20, 40, 40});
    add(list);
    list.clearClip();
    list.addSolid(Quad::screen({0, 90, 10, 10}), {0, 0, 1, 1});  // after clearClip: not cut
    RenderTarget target(100, 100);
    Rasterizer r(1);
    r.renderScreen(list, target, Color::black());
    for (Vec2 in : {Vec2{30, 20}, Vec2{69, 59}, Vec2{50, 40}, Vec2{30, 59}, Vec2{69, 20}})
        expectColor(target, int(in.x), int(in.y), kWhite, 2);
    for (Vec2 out : {Vec2{29, 40}, Vec2{70, 40}, Vec2{50, 19}, Vec2{50, 60}, Vec2{5, 5}, Vec2{95, 95}})
        expectColor(target, int(out.x), int(out.y), kBlack, 0);
    expectColor(target, 5, 95, kBlue, 0);
}

}  // namespace

TEST(Rasterizer, ClipCutsEveryKindOfItemExactly) {
    expectCutExactly("solid", [](DisplayList& l) {
        l.addSolid(Quad::screen({0, 0, 100, 100}), Color::white());
    });
    expectCutExactly("simple sprite", [](DisplayList& l) {
        ImageDraw d;
        d.quad = Quad::screen({0, 0, 100, 100});
        d.sprite = Sprite::fromTexture(solidTexture(8, 8, kWhite));
        l.addImage(d);
    });
    expectCutExactly("sliced sprite", [](DisplayList& l) {
        ImageDraw d;
        d.quad = Quad::screen({0, 0, 100, 100});
        d.sprite =
            Sprite::create(solidTexture(30, 30, kWhite), {0, 0, 30, 30}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
        d.type = ImageType::Sliced;
        l.addImage(d);
    });
    expectCutExactly("filled sprite", [](DisplayList& l) {
        ImageDraw d;
        d.quad = Quad::screen({0, 0, 100, 100});
        d.sprite = Sprite::fromTexture(solidTexture(8, 8, kWhite));
        d.type = ImageType::Filled;
        d.fillMethod = FillMethod::Radial360;
        d.fillAmount = 0.999f;
        d.fillOrigin = 1;  // the sliver left open points right, past the probes
        l.addImage(d);
    });
    expectCutExactly("tinted raw texture", [](DisplayList& l) {
        ImageDraw d;
        d.quad = Quad::screen({-50, -50, 200, 200});
        d.texture = solidTexture(4, 4, {255, 255, 255, 255});
        d.uvRect = {0.25f, 0.25f, 0.5f, 0.5f};
        d.color = {1, 1, 1, 1};
        l.addImage(d);
    });
    expectCutExactly("video frame", [](DisplayList& l) {
        l.addVideoFrame(Quad::screen({0, 0, 100, 100}), solidTexture(16, 16, kWhite));
    });
    expectCutExactly("text", [](DisplayList& l) {
        TextStyle style;
        style.pixelSize = 150;
        style.wrap = false;
        l.addText({-10, -40, 200, 200}, "\u2588\u2588", style);  // full blocks ink the whole middle
    });
    expectCutExactly("line", [](DisplayList& l) {
        std::vector<Vec3> pts = {{0, 40, 0}, {100, 40, 0}};
        l.addLine(DrawSpace::Screen, pts, 120, Color::white());
    });
}

TEST(Rasterizer, WorldClipFollowsTheProjectedCanvasPlane) {
    // A plane seen at a slant, cut to its middle third across and its upper half.
    CameraView cam;
    cam.position = {0, 4, -4};
    cam.rotation = Quat::fromEuler({std::atan2(4.0f, 5.5f) / kDegToRad, 0, 0});
    RenderTarget target(200, 200);
    cam.pixelWidth = target.width();
    cam.pixelHeight = target.height();
    Quat flat = Quat::fromEuler({90, 0, 0});  // lying on the ground, top edge away from the camera
    DisplayList list;
    list.setClip(Quad::worldRect({0, 0, 1.5f}, {2, 3}, flat));
    ImageDraw d;
    d.quad = Quad::worldRect({0, 0, 0}, {6, 6}, flat);
    d.texture = solidTexture(8, 8, kWhite);
    list.addImage(d);
    Rasterizer r(1);
    r.render(list, cam, target);
    SceneRenderer::savePng(target, std::string(QELT_TEST_TMP) + "/world-clip.png");
    struct Probe {
        Vec3 world;
        bool inside;
    } probes[] = {{{0, 0, 1.5f}, true},      {{0.85f, 0, 0.15f}, true},  {{-0.85f, 0, 2.85f}, true},
                  {{1.15f, 0, 1.5f}, false}, {{-1.15f, 0, 1.5f}, false}, {{0, 0, -0.15f}, false},
                  {{0, 0, 3.15f}, false},    {{2.5f, 0, -2.5f}, false}};
    for (const Probe& p : probes) {
        Vec3 s = cam.worldToScreen(p.world);
        expectColor(target, int(s.x), int(s.y), p.inside ? kWhite : kBlack, 40);
    }
}

// A picture over the whole target hides what is under it, and what comes after it still draws over it;
// a picture that leaves a pixel uncovered or see-through does not.
TEST(Rasterizer, APictureOverTheWholeTargetHidesWhatIsUnderIt) {
    constexpr int kSize = 64;
    auto holed = quadrantTexture(kSize);
    {
        std::vector<Color32> px = holed->getPixels32();
        px[size_t(20) * kSize + 10] = {0, 0, 0, 0};
        holed->setPixels32(px);
    }
    struct Case {
        const char* name;
        std::shared_ptr<Texture> picture;
        Rect rect;
        bool exact;  // the target must be the picture itself, pixel for pixel, outside the top item
        // A pixel (screen coordinates) and the colour it must have.
        Vec2 probe;
        Color32 want;
    } cases[] = {
        {"the picture at the target's size",
         quadrantTexture(kSize),
         {0, 0, kSize, kSize},
         true,
         {10, 20},
         kRed},
        {"a half-size picture scaled up",
         quadrantTexture(kSize / 2),
         {0, 0, kSize, kSize},
         false,
         {10, 50},
         kGreen},
        {"a picture hanging over every edge",
         quadrantTexture(kSize),
         {-8, -8, kSize + 16, kSize + 16},
         false,
         {60, 40},
         kBlue},
        {"a see-through pixel shows the item under it", holed, {0, 0, kSize, kSize}, false, {10, 20}, kWhite},
        {"an uncovered column shows the item under it",
         quadrantTexture(kSize),
         {1, 0, kSize, kSize},
         false,
         {0, 20},
         kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 3}) {
            Rasterizer r(threads);
            RenderTarget target(kSize, kSize);
            DisplayList list;
            ImageDraw under;
            under.quad = Quad::screen({0, 0, kSize, kSize});
            under.sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite));
            list.addImage(under);
            ImageDraw picture;
            picture.quad = Quad::screen(c.rect);
            picture.sprite = Sprite::fromTexture(c.picture);
            list.addImage(picture);
            ImageDraw over;  // half-transparent black over the top-right corner
            over.quad = Quad::screen({48, 48, 16, 16});
            over.sprite = Sprite::fromTexture(solidTexture(4, 4, kWhite));
            over.color = {0, 0, 0, 0.5f};
            list.addImage(over);
            for (int frame = 0; frame < 2; ++frame) {
                r.renderScreen(list, target, Color::black());
                expectColor(target, int(c.probe.x), int(c.probe.y), c.want, 1);
                expectColor(target, 56, 56, {0, 0, 128, 255}, 2);
                if (!c.exact) continue;
                const uint32_t* want = c.picture->argb();
                for (int y = 0; y < 16; ++y)  // the rows below the top item, top-down
                    ASSERT_EQ(std::memcmp(target.pixels() + size_t(y + 16) * kSize,
                                          want + size_t(y + 16) * kSize, size_t(kSize) * 4),
                              0)
                        << "row " << y + 16;
            }
        }
    }
}

// A picture laid pixel for pixel with see-through parts blends exactly where it shows and leaves the rest,
// wherever it sits, even hanging over the target's edges.
TEST(Rasterizer, ASeeThroughPictureLaidPixelForPixelBlendsExactlyWhereItShows) {
    constexpr int kSize = 96;
    // Transparent but for a few pixels, each in a tile of its own, opaque and half-transparent.
    auto sparse = Texture::create(kSize, kSize);
    std::vector<Color32> px(size_t(kSize) * kSize, Color32{0, 0, 0, 0});
    const struct {
        int x, y;
        Color32 c;
    } dots[] = {{3, 5, {255, 0, 0, 255}},
                {40, 40, {0, 255, 0, 128}},
                {70, 90, {0, 0, 255, 200}},
                {95, 0, {255, 255, 0, 10}}};
    for (const auto& d : dots) px[size_t(d.y) * kSize + d.x] = d.c;
    sparse->setPixels32(px);
    auto background = quadrantTexture(kSize);
    struct Case {
        const char* name;
        Rect rect;
        int threads;
    } cases[] = {
        {"on the target", {0, 0, kSize, kSize}, 1},
        {"moved by whole pixels", {8, -8, kSize, kSize}, 1},
        {"hanging over two edges, three threads", {-40, -24, kSize, kSize}, 3},
        {"hanging over the other two", {30, 50, kSize, kSize}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rasterizer r(c.threads);
        RenderTarget target(kSize, kSize);
        DisplayList list;
        ImageDraw under;
        under.quad = Quad::screen({0, 0, kSize, kSize});
        under.sprite = Sprite::fromTexture(background);
        list.addImage(under);
        ImageDraw over;
        over.quad = Quad::screen(c.rect);
        over.sprite = Sprite::fromTexture(sparse);
        list.addImage(over);
        // The tiles are skipped once the picture has shown it stays the same; every frame is exact.
        for (int frame = 0; frame < Texture::kSettledAsks; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            r.renderScreen(list, target, Color::black());
            // Premultiplied over, rounded as pixman rounds: s + d * (255 - sa) / 255.
            auto mul = [](uint32_t a, uint32_t b) {
                uint32_t t = a * b + 0x80;
                return ((t >> 8) + t) >> 8;
            };
            const float kx = c.rect.width / kSize, ky = c.rect.height / kSize;
            for (int y = 0; y < kSize; ++y)  // screen rows, from the bottom
                for (int x = 0; x < kSize; ++x) {
                    // The picture's pixel here (its rows from the bottom, like the screen's), when inside it.
                    const float u = (x + 0.5f - c.rect.x) / kx, v = (y + 0.5f - c.rect.y) / ky;
                    uint32_t s = 0;
                    if (u >= 0 && v >= 0 && u < kSize && v < kSize)
                        s = sparse->argb()[size_t(kSize - 1 - int(v)) * kSize + int(u)];
                    const uint32_t d = background->argb()[size_t(kSize - 1 - y) * kSize + x];
                    uint32_t want = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                        want |= (((s >> shift) & 255) + mul((d >> shift) & 255, 255 - (s >> 24))) << shift;
                    ASSERT_EQ(target.argb(x, y), want) << "at " << x << "," << y;
                }
        }
    }
}

// A turned picture clear along its edges (a spinning record) is drawn by our own bilinear kernel instead of
// Cairo: the same pixels as Cairo draws the picture when one corner pixel of it is barely not clear, which
// keeps it on Cairo's path, within the 2/255 that the two place their samples apart. Over several bands,
// on one thread and three.
TEST(Rasterizer, ATurnedPictureClearAlongItsEdgesLooksAsCairoDrawsIt) {
    constexpr int kW = 96, kH = 160, kPic = 40;
    auto picture = [](bool cornerShows) {
        auto t = Texture::create(kPic, kPic);
        std::vector<Color32> px(size_t(kPic) * kPic, Color32{0, 0, 0, 0});
        uint32_t seed = 7;
        for (int y = 1; y < kPic - 1; ++y)
            for (int x = 1; x < kPic - 1; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const auto a = uint8_t(seed >> 24);
                px[size_t(y) * kPic + x] = {uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(a & 0xc0), a};
            }
        if (cornerShows) px[0] = {0, 0, 0, 1};
        t->setPixels32(px);
        return t;
    };
    const auto kernel = picture(false), cairo = picture(true);
    struct Case {
        const char* name;
        float cx, cy, degrees, w, h;
        Color color;
    } cases[] = {
        {"turned a little", 48, 80, 7, 40, 40, Color::white()},
        {"turned and magnified over three bands", 40, 90, 131, 120, 96, Color::white()},
        {"turned, shrunk and tinted", 50, 70, -33, 30, 26, {1, 0.5f, 0.2f, 0.8f}},
        {"turned over the target's edges, faded", 85, 150, 60, 70, 70, {1, 1, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            auto draw = [&](const std::shared_ptr<Texture>& pic) {
                Rasterizer r(threads);
                RenderTarget target(kW, kH);
                DisplayList list;
                ImageDraw under;
                under.quad = Quad::screen({0, 0, kW, kH});
                under.sprite = Sprite::fromTexture(quadrantTexture(8));
                list.addImage(under);
                ImageDraw d;
                d.quad = Quad::screen({c.cx - c.w / 2, c.cy - c.h / 2, c.w, c.h});
                const float a = c.degrees * float(M_PI) / 180, cs = std::cos(a), sn = std::sin(a);
                for (Vec3& p : d.quad.corners) {
                    const float x = p.x - c.cx, y = p.y - c.cy;
                    p = {c.cx + cs * x - sn * y, c.cy + sn * x + cs * y, 0};
                }
                d.sprite = Sprite::fromTexture(pic);
                d.color = c.color;
                list.addImage(d);
                r.renderScreen(list, target, Color::black());
                return target;
            };
            const RenderTarget got = draw(kernel), want = draw(cairo);
            int worst = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const Color32 g = got.pixel(x, y), w = want.pixel(x, y);
                    worst = std::max({worst, std::abs(g.r - w.r), std::abs(g.g - w.g), std::abs(g.b - w.b),
                                      std::abs(g.a - w.a)});
                }
            EXPECT_LE(worst, 2);
        }
    }
}
