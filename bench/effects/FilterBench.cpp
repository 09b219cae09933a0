// Each picture filter over a 720 x 1280 picture (the photo of the filter tests), the way the renderer's
// filter stage runs it: one pass per frame, its rows in bands on a pool of 2 threads (CI's cores).
// The clock advances 1/30 s a frame, so strikes, sweeps and drops come and go as in a video.
// Target: under 3 ms a frame each. Wall time counts whatever else the machine runs, so each run also
// reports the CPU time of all threads per frame and that shared out over the threads
// (per_thread_ms: the frame's time on otherwise idle cores).   filter_bench [--threads=N]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/effectpacks/PictureEffect.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/render/FilterStage.h"
#include "platform/render/Texture.h"

using namespace qelt;

namespace {

int gThreads = 2;

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

const char* const kFilters[] = {
    "FlipEffect", "GradientEffect", "ToneEffect",          "JellyFilter", "WaterFilter", "WaterDeluxeFilter",
    "WaveFilter", "MetalFilter",    "LightningBoltFilter", "GrassFilter", "GhostFilter", "ColorChangeFilter"};

struct Picture {
    std::shared_ptr<Texture> photo = Texture::create(720, 1280);
    Picture() {
        auto file = Texture::fromFile(std::string(QELT_SOURCE_DIR) + "/tests/fixtures/filters_photo.jpg");
        // Drawn at the filtered size, as the stage does before the filters run.
        if (file) {
            for (int y = 0; y < 1280; ++y)
                for (int x = 0; x < 720; ++x)
                    photo->argb()[y * 720 + x] =
                        file->argb()[size_t(y * file->height() / 1280) * file->width() +
                                     x * file->width() / 720];
        }
    }
};

void runFilter(benchmark::State& state, const char* type) {
    static Picture picture;
    static BandPool pool(gThreads);
    std::unique_ptr<Component> component = ClassRegistry::create(*ClassRegistry::find(type));
    auto* filter = dynamic_cast<PixelFilter*>(component.get());
    auto* animated = dynamic_cast<PictureEffect*>(component.get());
    PixelFilter* chain[] = {filter};
    std::vector<uint32_t> out(720 * 1280);
    FilterStage stage;
    const double cpu0 = processCpuMs();
    for (auto _ : state) {
        Engine::instance().step(1.0f / 30);
        if (animated) animated->onFrame();
        stage.run(pool, picture.photo->argb(), 720, 1280, chain, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const double cpu = (processCpuMs() - cpu0) / double(state.iterations());
    state.counters["cpu_ms_all_threads"] = cpu;
    state.counters["per_thread_ms"] = cpu / gThreads;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--threads=", 10) == 0) gThreads = std::atoi(argv[i] + 10);
    for (const char* f : kFilters)
        benchmark::RegisterBenchmark(f, [f](benchmark::State& s) { runFilter(s, f); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
