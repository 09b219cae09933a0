// The editor's background photo drawn into a 720 x 1280 frame, aspect kept, as the main image shows it:
// a 1080 x 1920 photo against a 4096 x 4096 one (mipmapped, as a gallery pick loads it). The big one
// must cost no more than the phone-sized one (within 20%): the renderer reads the mipmap level nearest
// the drawn size. First arg: 0 = 1080 x 1920, 1 = 4096 x 4096. Second arg: 0 = aspect kept (the square
// photo covers only 720 x 720 of the frame), 1 = stretched over the whole frame, so both photos cover
// the same pixels and only the reading of the source differs.
#include <benchmark/benchmark.h>

#include "platform/render/Rasterizer.h"

using namespace qelt;

namespace {

std::shared_ptr<Texture> makePhoto(int w, int h) {
    auto t = Texture::create(w, h);
    uint32_t* px = t->argb();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = 0xff000000u | (uint32_t(x * 255 / w) << 16) |
                                    (uint32_t(y * 255 / h) << 8) | uint32_t((x ^ y) & 255);
    t->markChanged();
    t->generateMipmaps();
    return t;
}

void BM_PhotoBackground(benchmark::State& state) {
    const bool big = state.range(0) == 1;
    const bool stretched = state.range(1) == 1;
    auto photo = big ? makePhoto(4096, 4096) : makePhoto(1080, 1920);
    auto sprite = Sprite::fromTexture(photo);
    Rasterizer r(2);
    RenderTarget target(720, 1280);
    CameraView camera;
    DisplayList list;
    auto build = [&] {
        list.clear();
        ImageDraw bg;
        bg.quad = Quad::screen({0, 0, 720, 1280});
        bg.sprite = sprite;
        bg.preserveAspect = !stretched;
        list.addImage(bg);
    };
    build();
    r.render(list, camera, target);
    for (auto _ : state) {
        build();
        r.render(list, camera, target);
        benchmark::DoNotOptimize(target.pixels()[0]);
    }
    state.counters["photo_megapixels"] = double(photo->width()) * photo->height() / 1e6;
}

}  // namespace

BENCHMARK(BM_PhotoBackground)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"big", "stretched"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
