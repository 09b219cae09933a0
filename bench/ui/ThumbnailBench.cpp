// The gallery picker's thumbnails: 30 camera-sized JPEGs (6000 x 4000, grain so they compress like
// photos) and 10 PNGs (4000 x 3000) requested at once, timed until the last thumbnail is decoded, as
// a user waits for the last cell to fill. Counters: the process's CPU seconds and peak memory
// (peak_rss_mb is the process's high-water mark, so run one case per process to compare peaks:
// --benchmark_filter=.../png:0).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gallery/ThumbnailCache.h"

namespace fs = std::filesystem;
using namespace qelt;

namespace {

std::vector<std::string> pictures(bool png) {
    const fs::path dir = fs::temp_directory_path() / ("thumbnail-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string ext = png ? ".png" : ".jpg";
    const fs::path first = dir / ("photo0" + ext);
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i 'testsrc2=size=" + std::string(png ? "4000x3000" : "6000x4000") +
        ",noise=alls=12:allf=t' -frames:v 1 -q:v 3 '" + first.string() + "'";
    if (std::system(make.c_str()) != 0) return {};
    std::vector<std::string> paths{first.string()};
    for (int i = 1; i < (png ? 10 : 30); ++i) {
        const fs::path copy = dir / ("photo" + std::to_string(i) + ext);
        fs::copy_file(first, copy, fs::copy_options::overwrite_existing);
        paths.push_back(copy.string());
    }
    return paths;
}

void BM_Thumbnails(benchmark::State& state) {
    const std::vector<std::string> paths = pictures(state.range(0) == 1);
    if (paths.empty()) {
        state.SkipWithError("ffmpeg could not make the pictures");
        return;
    }
    for (auto _ : state) {
        ThumbnailCache cache;  // fresh, so every round decodes every picture
        for (const std::string& p : paths) cache.request(p);
        cache.waitIdle();
        bool failed = false;
        benchmark::DoNotOptimize(cache.get(paths.back(), &failed));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    state.counters["pictures"] = double(paths.size());
    fs::remove_all(fs::path(paths.front()).parent_path());
}

}  // namespace

BENCHMARK(BM_Thumbnails)
    ->ArgName("png")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

BENCHMARK_MAIN();
