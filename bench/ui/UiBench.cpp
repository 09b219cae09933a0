// One editor frame, 720 x 1280, from real nodes through the SceneRenderer: a 1920 x 1080 photo
// behind everything, a full-frame overlay picture, 64 bars that change height every frame and a
// caption, all on a camera-space canvas (what a recording sees), plus a small overlay control bar.
// Run with 1, 2 and every thread.
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Screen.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace qelt {
namespace {

std::shared_ptr<Texture> gradient(int w, int h, bool translucent) {
    auto t = Texture::create(w, h);
    std::vector<Color32> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bit 0x40 of x ^ y makes a chequerboard of 64-pixel squares: alpha is 0 at (0, 0), 90
            // at (64, 0) and 0 again at (64, 64).
            uint8_t a = translucent ? uint8_t((x ^ y) & 0x40 ? 90 : 0) : 255;
            // The divisor is the full width, so red stops at 254 in a 1920-wide picture (1919 *
            // 255 / 1920). The blue mask repeats the ramp every 256 steps along x + y.
            px[size_t(y) * w + x] = {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) & 0xff), a};
        }
    t->setPixels32(px);
    return t;
}

// Anchors are fractions of the parent: {0, 0} to {1, 1} with a zero size, as the photo and overlay
// picture pass, covers it completely.
Node* uiNode(Node* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos = {}) {
    Node* n = parent->addChild(name);
    UiRect& r = n->ensureRect();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.sizeDelta = size;
    r.anchoredPosition = pos;
    return n;
}

struct EditorFrame {
    // Plain pointers to nodes created under the engine's scene; they are not owned here and must
    // not be used after the next Engine::reset().
    std::vector<Node*> bars;

    EditorFrame() {
        // The engine is shared by the whole process, so each run first drops the scene left by the
        // run before it. Two EditorFrame objects therefore cannot be in use together.
        Engine::reset();
        // Must match the render target's size; set before the canvases are made.
        Screen::setSize(720, 1280);
        Scene& s = Engine::instance().createScene("bench");
        Node* camNode = s.addRoot("Main Camera");
        camNode->tag = "MainCamera";
        auto* cam = camNode->addComponent<Camera>();

        Node* root = s.addRoot("Canvas");
        root->ensureRect();
        auto* canvas = root->addComponent<Canvas>();
        root->addComponent<CanvasScaler>();
        // Camera-space mode needs the camera set on the next line; the Controls canvas further
        // down keeps its default mode and gets no camera.
        canvas->renderMode = RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = cam;
        canvas->planeDistance = 10;

        auto* photo = uiNode(root, "Photo", {0, 0}, {1, 1}, {0, 0})->addComponent<Image>();
        photo->sprite = Sprite::fromTexture(gradient(1920, 1080, false));
        photo->preserveAspect = true;
        uiNode(root, "Theme", {0, 0}, {1, 1}, {0, 0})->addComponent<Image>()->sprite =
            Sprite::fromTexture(gradient(720, 1280, true));

        Node* row = uiNode(root, "Bars", {0, 0}, {1, 0}, {0, 400}, {0, 200});
        auto* h = row->addComponent<HorizontalLayoutGroup>();
        h->spacing = 3;
        h->childAlignment = TextAnchor::LowerCenter;
        for (int i = 0; i < 64; ++i) {
            Node* bar = uiNode(row, "Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {8, 100});
            bar->addComponent<Image>()->color = Color::fromHsv(float(i) / 64, 0.8f, 1);
            bars.push_back(bar);
        }
        auto* caption = uiNode(root, "Caption", {0, 1}, {1, 1}, {-80, 200}, {0, -200})->addComponent<Text>();
        caption->text = "जय श्री राम — Qelt";
        caption->fontSize = 64;
        caption->alignment = TextAnchor::MiddleCenter;

        Node* overlay = s.addRoot("Controls");
        overlay->ensureRect();
        overlay->addComponent<Canvas>();
        overlay->addComponent<CanvasScaler>();
        uiNode(overlay, "Bar", {0, 0}, {1, 0}, {0, 120}, {0, 60})->addComponent<Image>()->color = {0, 0, 0,
                                                                                                   0.5f};
        // Comes last so that the engine runs with both canvases complete before the first draw.
        Engine::instance().runFixed(1, 30);
    }

    // Heights stay between 40 and 340, within the 400-high row: at frame 0 bar 0 is 40 high and
    // bar 1 about 148 (300 * sin 0.37 + 40). The absolute value halves the sine's period, so a bar
    // repeats about every 16 frames.
    void animate(int frame) {
        for (size_t i = 0; i < bars.size(); ++i)
            bars[i]->rect()->setSize(
                {8, 40 + 300 * std::abs(std::sin(0.2f * float(frame) + 0.37f * float(i)))});
    }
};

void BM_EditorFrame(benchmark::State& state) {
    // Built anew for each thread count, so every run starts from the same layout.
    EditorFrame scene;
    SceneRenderer renderer(int(state.range(0)));
    RenderTarget target(720, 1280);
    int frame = 0;
    for (int i = 0; i < 3; ++i) renderer.renderScreen(target);  // caches warm
    // QELT_BENCH_SHOT=file.png saves the frame, to see what is measured.
    if (const char* shot = std::getenv("QELT_BENCH_SHOT")) SceneRenderer::savePng(target, shot);
    for (auto _ : state) {
        // Resizing the bars is inside the timed loop, so its cost counts as part of the frame.
        scene.animate(frame++);
        renderer.renderScreen(target);
        benchmark::DoNotOptimize(target.pixels());
    }
    state.counters["threads"] = renderer.threadCount();
}
BENCHMARK(BM_EditorFrame)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt

// Stays outside the namespaces because it defines the program's main().
BENCHMARK_MAIN();
