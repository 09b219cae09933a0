// Every effect root on the real main scene with the demo song: alone on, it draws something, its
// frames at a loud beat and at a quiet moment differ, and nothing it runs fails. The frames are what
// the recording cameras see, small, so the whole catalogue stays quick. With QELT_EFFECT_FRAMES set
// to a folder, each root's loud and quiet frames are written there as PNGs for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "support/EffectRootFiles.h"
#include "support/TestFolder.h"

namespace qelt::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kRoots = effectRootFiles();

// Small for speed; larger when the frames are written out to be looked at.
const bool kDump = std::getenv("QELT_EFFECT_FRAMES") != nullptr;
const int kWidth = kDump ? 360 : 180, kHeight = kDump ? 640 : 320;
// Seconds after the song starts: a kick with the bass and a chord, and the tail of an off-beat hat
// just before the next kick.
constexpr double kLoud = 2.05, kQuiet = 2.45;

class EffectRoots : public ::testing::Test {
  protected:
    void SetUp() override {
        storage = freshTestFolder("effect-roots-");
        HarnessOptions o;
        o.storage = storage.string();
        o.width = kWidth;
        o.height = kHeight;
        harness = std::make_unique<Harness>(o);
        harness->start("Main Scean");
        harness->frames(2);
        ASSERT_TRUE(harness->press("PlayButton"));
        harness->frames(2);
    }
    void TearDown() override {
        harness.reset();
        std::error_code ec;
        fs::remove_all(storage, ec);
    }

    // The root wherever the editor keeps it, on or off.
    Node* root(const std::string& name) {
        Node* found = nullptr;
        Engine::instance().forEachNode([&](Node& n) {
            if (!found && n.name == name) found = &n;
        });
        return found;
    }
    void showOnly(const std::string& name) {
        for (const std::string& other : kRoots)
            if (Node* n = root(other)) n->setActive(other == name);
    }
    // What the recording sees now.
    RenderTarget capture() {
        RenderTarget target(kWidth, kHeight);
        std::vector<Camera*> cameras;
        Engine::instance().forEachNode([&](Node& n) {
            if (auto* c = n.getComponent<Camera>(); c && n.activeInHierarchy() && c->enabled())
                cameras.push_back(c);
        });
        SceneRenderer::shared().renderCameras(cameras, target);
        return target;
    }
    // Runs until `seconds` after `start` on the app clock.
    void waitUntil(double start, double seconds) {
        harness->runUntil([&] { return Time::unscaledTime() - start >= seconds; }, 1000);
    }

    template <class F>
    void forEachRootsGraphic(const Canvas& picture, F&& fn);

    fs::path storage;
    std::unique_ptr<Harness> harness;
};

// Share of pixels whose colour differs by more than a little in any channel.
double changedShare(const RenderTarget& a, const RenderTarget& b) {
    int changed = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color32 p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(p.r - q.r) > 12 || std::abs(p.g - q.g) > 12 || std::abs(p.b - q.b) > 12) ++changed;
        }
    return double(changed) / (kWidth * kHeight);
}

TEST_F(EffectRoots, EachRootAloneDrawsAndFollowsTheMusicWithoutAFailure) {
    ASSERT_GE(kRoots.size(), 41u) << "the effect roots are found";
    showOnly("");
    const RenderTarget bare = capture();
    for (const std::string& name : kRoots) {
        SCOPED_TRACE(name);
        ASSERT_NE(root(name), nullptr) << "the main scene holds the root";
        showOnly(name);
        Log::clear();
        ASSERT_TRUE(harness->call("ButtonController.AudioPlayBtn"));
        const double start = Time::unscaledTime();
        waitUntil(start, kLoud);
        const RenderTarget loud = capture();
        waitUntil(start, kQuiet);
        const RenderTarget quiet = capture();
        waitUntil(start, 3.0);
        EXPECT_GT(changedShare(loud, bare), 0.01) << "the effect draws something";
        EXPECT_GT(changedShare(loud, quiet), 0.002) << "a loud beat and a quiet moment look different";
        for (const LogLine& line : Log::lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        if (kDump) {
            const std::string dir = std::getenv("QELT_EFFECT_FRAMES");
            SceneRenderer::savePng(loud, dir + "/" + name + "_loud.png");
            SceneRenderer::savePng(quiet, dir + "/" + name + "_quiet.png");
        }
    }
}

// The vertical extent of a graphic's rect in its canvas's root space (y up).
struct Span {
    float bottom, top;
};
Span canvasSpan(const Graphic& g, const Mat4& toCanvas) {
    const Rect r = g.node().rect()->rect();
    Span s{1e30f, -1e30f};
    for (Vec3 p :
         {Vec3{r.x, r.y, 0}, Vec3{r.xMax(), r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0}}) {
        const float y = toCanvas.transformPoint(p).y;
        s.bottom = std::min(s.bottom, y), s.top = std::max(s.top, y);
    }
    return s;
}
bool within(const Node& n, const Node& ancestor) {
    for (const Node* p = &n; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}
// Shows each root alone in the editor and hands `fn` each of its graphics the picture canvas draws.
template <class F>
void EffectRoots::forEachRootsGraphic(const Canvas& picture, F&& fn) {
    for (const std::string& name : kRoots) {
        SCOPED_TRACE(name);
        Node* r = root(name);
        ASSERT_NE(r, nullptr);
        showOnly(name);
        harness->frames(2);
        picture.forEachGraphic([&](const Graphic& g, const Mat4& toCanvas, const Rect*) {
            if (within(g.node(), *r)) fn(g, toCanvas);
        });
    }
}
Canvas* canvasOf(const std::string& nodeName) {
    Canvas* found = nullptr;
    Engine::instance().forEachNode([&](Node& n) {
        if (!found && n.name == nodeName) found = n.getComponent<Canvas>();
    });
    return found;
}

// The editor lays its top controls over the picture: what an effect writes there the user cannot read
// while composing, though the video shows it. So each effect keeps its words (greetings, names,
// mantras) below the lowest of those controls.
TEST_F(EffectRoots, EachRootKeepsItsWordsBelowTheEditorsTopControls) {
    Canvas* picture = canvasOf("ChangeGraph");
    Canvas* controls = canvasOf("EditorControls");
    ASSERT_TRUE(picture && controls);
    // Both canvases lay out the same 720 x 1280 reference frame, origin at its centre.
    const float frameTop = 640;
    float safeTop = frameTop;
    controls->forEachGraphic([&](const Graphic& g, const Mat4& toCanvas, const Rect*) {
        const Span s = canvasSpan(g, toCanvas);
        if (s.bottom > 0) safeTop = std::min(safeTop, s.bottom);
    });
    ASSERT_LT(safeTop, frameTop - 200) << "the top controls are found";
    forEachRootsGraphic(*picture, [&](const Graphic& g, const Mat4& toCanvas) {
        if (!dynamic_cast<const Text*>(&g)) return;
        const Span s = canvasSpan(g, toCanvas);
        EXPECT_TRUE(s.top <= safeTop || s.bottom >= frameTop)
            << g.node().name << " reaches " << s.top - safeTop << " units under the top controls";
    });
}

// The editor lays the filter strip and the category chips over the foot of the picture. What an
// effect stands there (a town, peaks, a row of bars) the user would not see while composing, so each
// effect's pictures stay above those controls; only a backdrop as wide as the frame (ground, a veil)
// and particles pass under them.
TEST_F(EffectRoots, EachRootKeepsItsPicturesAboveTheEditorsBottomControls) {
    Canvas* picture = canvasOf("ChangeGraph");
    Canvas* controls = canvasOf("EditorControls");
    ASSERT_TRUE(picture && controls);
    const float frameBottom = -640, frameWidth = 720;
    float safeBottom = frameBottom;
    controls->forEachGraphic([&](const Graphic& g, const Mat4& toCanvas, const Rect*) {
        const Span s = canvasSpan(g, toCanvas);
        if (s.top < 0) safeBottom = std::max(safeBottom, s.top);
    });
    ASSERT_GT(safeBottom, frameBottom + 200) << "the bottom controls are found";
    forEachRootsGraphic(*picture, [&](const Graphic& g, const Mat4& toCanvas) {
        const Span s = canvasSpan(g, toCanvas);
        const Rect rect = g.node().rect()->rect();
        const float width = std::abs(toCanvas.transformPoint({rect.xMax(), rect.y, 0}).x -
                                     toCanvas.transformPoint({rect.x, rect.y, 0}).x);
        if (width >= frameWidth) return;
        EXPECT_TRUE(s.bottom >= safeBottom || s.top <= frameBottom)
            << g.node().name << " reaches " << safeBottom - s.bottom << " units under the bottom controls";
    });
}

}  // namespace
}  // namespace qelt::test
