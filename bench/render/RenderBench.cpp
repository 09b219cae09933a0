// An editor-like 720 x 1280 frame: a 1920 x 1080 photo behind, a full-frame overlay with alpha, 64 spectrum
// bars and a caption, drawn with 1, 2 and all threads. `render_bench --dump=frame.png` also writes the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <malloc.h>

#include "platform/render/Rasterizer.h"

using namespace qelt;

namespace {

// The divisors 1919 and 1079 make the last column and row reach exactly 255.
std::shared_ptr<Texture> makePhoto() {
    auto t = Texture::create(1920, 1080);
    std::vector<Color32> px(1920 * 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            px[y * 1920 + x] = {uint8_t(x * 255 / 1919), uint8_t(y * 255 / 1079), uint8_t((x ^ y) & 255),
                                255};
    t->setPixels32(px);
    return t;
}

// Alpha grows with the square of the distance from the centre: 0 in the middle, 55 halfway to an
// edge (0.5 * 0.5 * 220) and 220 at the edge. Without the clamp to 1, a corner's distance of about
// 1.41 would give about 440, too much for a uint8_t.
std::shared_ptr<Texture> makeOverlay() {
    auto t = Texture::create(720, 1280);
    std::vector<Color32> px(720 * 1280);
    for (int y = 0; y < 1280; ++y)
        for (int x = 0; x < 720; ++x) {
            float dx = (x - 360) / 360.0f, dy = (y - 640) / 640.0f;
            float v = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            px[y * 720 + x] = {255, 200, 120, uint8_t(v * v * 220)};
        }
    t->setPixels32(px);
    return t;
}

struct Scene {
    std::shared_ptr<Texture> photo = makePhoto();
    std::shared_ptr<Texture> overlay = makeOverlay();
    std::shared_ptr<Sprite> bar = Sprite::fromTexture(Texture::create(8, 64));
    DisplayList list;
    CameraView camera;
    int frame = 0;

    // The member initialisers have run by now, so bar and its texture exist.
    Scene() { bar->texture->fill({255, 255, 255, 255}); }

    void build() {
        // The list is reused between frames; uncleared, it would gain another 67 draws per build:
        // two pictures, 64 bars and the caption.
        list.clear();
        ImageDraw bg;
        bg.quad = Quad::screen({0, 0, 720, 1280});
        bg.texture = photo;
        list.addImage(bg);
        ImageDraw ov;
        ov.quad = Quad::screen({0, 0, 720, 1280});
        ov.texture = overlay;
        // Added before the bars but with the higher second key: 2 against their 1, below the
        // caption's 3.
        list.addImage(ov, SortKey{0, 2});
        for (int i = 0; i < 64; ++i) {
            ImageDraw b;
            // Maps the sine's -1..1 to a fill of 0..1; bar 0 at frame 0 is half full. A step of
            // 0.3 per bar puts one wave across about 21 bars.
            float level = 0.5f + 0.5f * std::sin(frame * 0.1f + i * 0.3f);
            // Bars are 8 wide with a gap of 2.8; the last ends at 20 + 63 * 10.8 + 8 = 708.4,
            // inside the 720 frame.
            b.quad = Quad::screen({20 + i * 10.8f, 200, 8, 300});
            b.sprite = bar;
            b.type = ImageType::Filled;
            b.fillMethod = FillMethod::Vertical;
            b.fillAmount = level;
            b.color = Color::fromHsv(i / 64.0f, 0.8f, 1);
            list.addImage(b, SortKey{0, 1});
        }
        TextStyle style;
        style.pixelSize = 56;
        style.bold = true;
        style.align = TextAlign::Center;
        style.vAlign = TextVAlign::Middle;
        list.addText({40, 900, 640, 200}, "Happy Birthday\nजय श्री राम", style, SortKey{0, 3});
        ++frame;
    }
};

void BM_EditorFrame(benchmark::State& state) {
    // Static, so the pictures are made once for all thread counts, and the wave carries on from
    // one run to the next.
    static Scene scene;
    Rasterizer r(int(state.range(0)));
    RenderTarget target(720, 1280);
    scene.build();
    // One frame is drawn before timing starts, to keep first-use work out of the result.
    r.render(scene.list, scene.camera, target);
    for (auto _ : state) {
        scene.build();
        r.render(scene.list, scene.camera, target);
        benchmark::DoNotOptimize(target.pixels()[0]);
    }
    // Reports the rasterizer's own count, since an argument of 0 asks for all threads.
    state.counters["threads"] = r.threadCount();
}

// 64 of the app's SVG bars on a plain background; with the second argument set every bar takes a new colour
// every frame (what the colour reactors do). Reports the heap growth per 60 frames: tinting must not keep a
// copy of the picture per colour.
void BM_RecolouredBars(benchmark::State& state) {
    // Only the list and camera are used here; build() is not called.
    static Scene scene;
    static auto bar = Sprite::fromSvg(std::string(QELT_ASSETS_DIR) + "/sprites/bar_16x256.svg");
    Rasterizer r(int(state.range(0)));
    bool recolour = state.range(1) != 0;
    RenderTarget target(720, 1280);
    uint32_t seed = 1;
    auto next = [&] {
        // Unsigned arithmetic wraps at 32 bits. The seed restarts at 1 in each run, so the colour
        // sequence repeats.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 give a value from 0 up to but not including 1, which a float
        // holds exactly; the first is about 0.236.
        return float(seed >> 8) / 16777216.0f;
    };
    auto frame = [&] {
        scene.list.clear();
        scene.list.addSolid(Quad::screen({0, 0, 720, 1280}), {0.1f, 0.1f, 0.15f, 1});
        for (int i = 0; i < 64; ++i) {
            ImageDraw b;
            b.quad = Quad::screen({20 + i * 10.8f, 200, 8, 600});
            b.sprite = bar;
            b.color = recolour ? Color::fromHsv(next(), next(), 1) : Color::fromHsv(i / 64.0f, 0.8f, 1);
            scene.list.addImage(b, SortKey{0, 1});
        }
        r.render(scene.list, scene.camera, target);
    };
    // This frame must come before the heap reading, or first-use allocations would count as
    // growth.
    frame();
    size_t heapBefore = mallinfo2().uordblks;
    int frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
        benchmark::DoNotOptimize(target.pixels()[0]);
    }
    // Growth of 3,000,000 bytes over 180 frames reports 1 MB per 60; the max avoids a division by
    // zero.
    state.counters["heapMBper60"] =
        double(mallinfo2().uordblks - heapBefore) / 1e6 * 60.0 / std::max(1, frames);
}

}  // namespace

BENCHMARK(BM_RecolouredBars)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time is used because the main thread's CPU time would miss work done on other
// threads.
BENCHMARK(BM_EditorFrame)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--dump=", 7) == 0) {
            Scene scene;
            scene.build();
            Rasterizer r;
            RenderTarget target(720, 1280);
            r.render(scene.list, scene.camera, target);
            auto tex = Texture::create(1, 1);
            target.copyTo(*tex);
            auto png = tex->encodeToPng();
            if (FILE* f = std::fopen(argv[i] + 7, "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
