// Line drawers and spheres set up by scene files, checked by the pixels a camera sees.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneLoader.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SphereRenderer.h"
#include "support/TestFolder.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

// Draws lines and spheres from small scenes through the real loader and renderer and judges them
// by the pixels they leave. A test calls load, may then move or add nodes, calls render, and only
// after that reads pixels through at or thickness. Those two project world points with the view
// kept by the last render, so a read made without a fresh render uses a stale picture and view.
// The engine and its log are reached through static calls, so the fixture resets them between
// tests.
class LinesAndSpheres : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::reset();
        Log::clear();
        dir = freshTestFolder("lines-");
    }
    void TearDown() override {
        Engine::reset();
        fs::remove_all(dir);
    }

    // A camera at (0, 0, -10) looking along +z over black, then `objects` (JSON array members).
    Scene& load(const std::string& objects) {
        std::ofstream(dir / "s.json") << R"({ "scene": "S", "objects": [
            { "name": "Cam", "position": [0, 0, -10], "components": [ { "type": "Camera", "clearColor": "#000000" } ] },
            )" << objects << "] }";
        Engine::instance().setSceneFolder(dir.string());
        Scene& s = Engine::instance().loadSceneNow("S");
        // The camera is written first, so it is root 0 and a test's own objects start at root 1.
        // Each load replaces this pointer.
        camera = s.roots()[0]->getComponent<Camera>();
        return s;
    }
    void render() {
        SceneRenderer::shared().renderCameras({camera}, target);
        view = camera->view(target.width(), target.height());
    }
    Color32 at(Vec3 world) const {
        Vec3 s = view.worldToScreen(world);
        return target.pixel(int(s.x), int(s.y));
    }
    // Lit pixels in the screen column under a world point.
    int thickness(Vec3 world) const {
        int x = int(view.worldToScreen(world).x), n = 0;
        // Counts over the full height, not one connected run, so nothing else bright may cross
        // this column. The threshold of 100 drops faint edge pixels.
        for (int y = 0; y < target.height(); ++y)
            n += target.pixel(x, y).a > 0 &&
                 (target.pixel(x, y).r > 100 || target.pixel(x, y).g > 100 || target.pixel(x, y).b > 100);
        return n;
    }

    fs::path dir;
    Camera* camera = nullptr;
    RenderTarget target{360, 640};
    CameraView view;
};

TEST_F(LinesAndSpheres, LineTakesItsWidthCurveAndGradientAlongItsLength) {
    load(R"({ "name": "Line", "components": [ { "type": "LineRenderer",
        "positions": [[-2.5, 0, 0], [0, 0, 0], [2.5, 0, 0]], "widthMultiplier": 1,
        "widthCurve": { "curve": [[0, 1], [1, 0.2]] },
        "colorGradient": { "gradient": [[0, "#00ffff"], [1, "#ff00ff"]] } } ] })");
    render();
    // The line is 5 long, so x = -2.3 lies 0.04 along it and x = 2.3 lies 0.96 along. Red there is
    // about 0.04 x 255 = 10 and 245, green the reverse.
    Color32 left = at({-2.3f, 0, 0}), middle = at({0, 0, 0}), right = at({2.3f, 0, 0});
    EXPECT_LT(left.r, 40);
    EXPECT_GT(left.g, 215);
    EXPECT_GT(left.b, 215);
    EXPECT_GT(right.r, 215);
    EXPECT_LT(right.g, 40);
    EXPECT_GT(middle.r, 100) << "halfway between the two colours";
    EXPECT_GT(middle.g, 100);
    EXPECT_LT(middle.r, 160);
    EXPECT_LT(middle.g, 160);
    // Width at 0.04 is 1 - 0.8 x 0.04 = 0.97 and at 0.96 it is 0.23: a ratio of about 4.2, which
    // leaves room for whole-pixel rounding above 3.
    int thick = thickness({-2.3f, 0, 0}), thin = thickness({2.3f, 0, 0});
    EXPECT_GT(thick, 3 * thin) << thick << " vs " << thin;
    // Round ends: the line reaches half its width past its first vertex.
    EXPECT_GT(at({-2.9f, 0, 0}).g, 200);
    EXPECT_EQ(at({-3.1f, 0, 0}).g, 0);
}

TEST_F(LinesAndSpheres, LocalLinesFollowTheirNodeWorldLinesStay) {
    for (bool world : {false, true}) {
        Engine::reset();
        Scene& s = load(std::string(R"({ "name": "Line", "components": [ { "type": "LineRenderer",
            "positions": [[-2, 0, 0], [2, 0, 0]], "widthMultiplier": 0.5, "useWorldSpace": )") +
                        (world ? "true" : "false") + R"( } ] })");
        // Moved after loading and before drawing: a local line must then show at y = 3, while a
        // world line stays at y = 0.
        s.roots()[1]->transform().setLocalPosition({0, 3, 0});
        render();
        bool atOrigin = at({0, 0, 0}).r > 200, lifted = at({0, 3, 0}).r > 200;
        EXPECT_EQ(atOrigin, world) << (world ? "world" : "local");
        EXPECT_EQ(lifted, !world) << (world ? "world" : "local");
    }
}

TEST_F(LinesAndSpheres, SeeThroughLineDoesNotDarkenWhereItsPiecesOverlap) {
    // A zigzag of half-transparent white whose colour changes at every vertex: every covered pixel well
    // inside the stroke is covered once.
    load(R"({ "name": "Line", "components": [ { "type": "LineRenderer",
        "positions": [[-3, -1, 0], [-1, 1, 0], [1, -1, 0], [3, 1, 0]], "widthMultiplier": 0.6,
        "colorGradient": { "gradient": [[0, "#ffffff80"], [0.5, "#ffff0080"], [1, "#ffffff80"]] } } ] })");
    render();
    // Two turns and the middles of two segments. Red is 255 in both key colours, so it depends on
    // coverage alone: once over black gives 128, twice would give about 128 + 128 x 0.5 = 192.
    for (Vec3 p : {Vec3{-1, 1, 0}, Vec3{1, -1, 0}, Vec3{-2, 0, 0}, Vec3{0, 0, 0}}) {
        Color32 c = at(p);
        EXPECT_NEAR(c.r, 128, 6) << p.x << ", " << p.y;
    }
}

TEST_F(LinesAndSpheres, SharpTurnsAreRoundOutsideAndGentleCurvesHaveNoGaps) {
    // A right angle at (0, -2), half width 0.5: just outside the corner diagonally is inside the round join
    // and beyond neither segment's end. Then an arc of many small turns (no joins needed): its outer rim
    // stays covered at and between the vertices.
    load(R"({ "name": "Corner", "components": [ { "type": "LineRenderer",
        "positions": [[-2, -2, 0], [0, -2, 0], [0, 0, 0]], "widthMultiplier": 1 } ] },
      { "name": "Arc", "components": [ { "type": "LineRenderer", "widthMultiplier": 0.6, "positions": [)" +
         [] {
             std::string pts;
             for (int i = 0; i <= 24; ++i) {
                 float a = kPi * (0.1f + 0.4f * float(i) / 24);
                 pts += (i ? ", [" : "[") + std::to_string(3 * std::cos(a) - 1) + ", " +
                        std::to_string(3 * std::sin(a) - 1) + ", 0]";
             }
             return pts;
         }() +
         "] } ] }");
    render();
    // (0.3, -2.3) is 0.42 from the corner, inside the radius of 0.5. (0.45, -2.45) is 0.64 away,
    // yet a square corner would cover it, so the pair tells a round join from a pointed one.
    EXPECT_GT(at({0.3f, -2.3f, 0}).r, 200) << "round outside the turn";
    EXPECT_EQ(at({0.45f, -2.45f, 0}).r, 0) << "and no further than half the width";
    for (int i = 1; i < 48; ++i) {
        float a = kPi * (0.1f + 0.4f * float(i) / 48);
        // Radius 3.25 is 0.05 inside the stroke's outer edge at 3.3. Steps are half those of the
        // arc, so even i falls on vertices and odd i between them.
        Color32 rim = at({3.25f * std::cos(a) - 1, 3.25f * std::sin(a) - 1, 0});
        EXPECT_GT(rim.r, 200) << "rim at step " << i;
    }
}

TEST_F(LinesAndSpheres, SpheresAreShadedInTheirOwnColourAndShrinkWithDistance) {
    Scene& s = load(R"({ "name": "Anchor" })");
    SphereRenderer* near = SphereRenderer::createPrimitive(s, "Near");
    SphereRenderer* far = SphereRenderer::createPrimitive(s, "Far");
    near->node().transform().setLocalPosition({-1.5f, 0, 0});
    far->node().transform().setLocalPosition({1.5f, 0, 10});
    near->ownMaterial()->setColor("_Color", {0, 1, 1, 1});
    far->ownMaterial()->setColor("_Color", {1, 0.2f, 0.2f, 1});
    EXPECT_NE(near->ownMaterial(), far->ownMaterial());
    render();
    Color32 centre = at({-1.5f, 0, 0}), lit = at({-1.65f, 0.2f, 0}), rim = at({-1.5f + 0.3f, -0.3f, 0});
    EXPECT_LT(centre.r, 20);
    EXPECT_GT(centre.g, 120);
    EXPECT_EQ(centre.g, centre.b) << "cyan";
    EXPECT_GT(lit.g, rim.g + 40) << "lit from the upper left";
    Color32 farCentre = at({1.5f, 0, 10});
    EXPECT_GT(farCentre.r, 120);
    EXPECT_LT(farCentre.g, farCentre.r / 2);
    // Diameter 1 at depth 10 and at depth 20: the far one half as wide.
    int nearWidth = 0, farWidth = 0;
    int ny = int(view.worldToScreen({-1.5f, 0, 0}).y), fy = int(view.worldToScreen({1.5f, 0, 10}).y);
    for (int x = 0; x < target.width(); ++x) {
        // Both centres are level with the camera, so the two rows are the same; the colour
        // conditions keep each sphere out of the other's count.
        nearWidth += target.pixel(x, ny).g > 40 && target.pixel(x, ny).r < 40;
        farWidth += target.pixel(x, fy).r > 40 && target.pixel(x, fy).g < 100;
    }
    float ppu = view.pixelsPerUnitAt(10);
    // ppu is pixels per unit at depth 10, so a diameter of 1 spans ppu pixels there and ppu / 2 at
    // depth 20.
    EXPECT_NEAR(nearWidth, ppu, 3);
    EXPECT_NEAR(farWidth, ppu / 2, 3);
}

}  // namespace
}  // namespace qelt::test
