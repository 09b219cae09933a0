// Encoding throughput of the MP4 recorder at the app's settings: 720x1280, 30 fps, 5 909 760 bit/s,
// a key frame every 3 s, with a 48 kHz stereo track, in blocking mode (as a fixed-step export).
// Reports frames per second for libx264 on one thread, on every core and at the recorder's default
// thread count, per speed preset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/MainThread.h"
#include "platform/media/Mp4Recorder.h"

namespace {

using qelt::Mp4Recorder;

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kFrames = 450;  // 15 s, the longest recording the app makes
const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast"};

// Frames that move and carry detail, so the encoder works as it would on an effect scene.
const std::vector<std::vector<uint32_t>>& frames() {
    static const std::vector<std::vector<uint32_t>> all = [] {
        std::vector<std::vector<uint32_t>> f(30, std::vector<uint32_t>(size_t(kWidth) * kHeight));
        for (int i = 0; i < 30; ++i)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    double d = std::hypot(x - kWidth / 2.0, y - kHeight / 2.0);
                    uint32_t r = uint32_t(128 + 127 * std::sin(d / 9.0 - i * 0.4));
                    uint32_t g = uint32_t(x + i * 6) & 255;
                    uint32_t b = uint32_t((x ^ y) + i) & 255;
                    f[i][size_t(y) * kWidth + x] = 0xff000000u | (r << 16) | (g << 8) | b;
                }
        return f;
    }();
    return all;
}

void BM_EncodeAppSettings(benchmark::State& state) {
    const int threads = int(state.range(0));
    const char* preset = kPresets[state.range(1)];
    const auto& pics = frames();
    std::vector<float> tone(1600 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.3 * std::sin(double(i / 2) * 0.0576));
    auto dir = std::filesystem::temp_directory_path() / "qelt-media-bench";
    std::filesystem::create_directories(dir);
    qelt::Log::setEcho(nullptr);
    for (auto _ : state) {
        auto path = dir / "bench.mp4";
        std::filesystem::remove(path);
        Mp4Recorder::Settings s;
        s.width = kWidth;
        s.height = kHeight;
        s.sampleRate = 48000;
        s.channels = 2;
        s.mode = Mp4Recorder::Mode::Blocking;
        s.encoderThreads = threads;
        s.preset = preset;
        bool ok = false;
        auto rec = Mp4Recorder::create(path.string(), s, [&](const Mp4Recorder::Result& r) { ok = r.ok; });
        for (int i = 0; i < kFrames; ++i) {
            int64_t t = int64_t(i) * 1'000'000'000 / 30;
            rec->commitFrame(pics[i % pics.size()].data(), kWidth * 4, t);
            rec->commitSamples(tone.data(), 1600, t);
        }
        rec->finish();
        qelt::MainThread::drain();
        if (!ok) state.SkipWithError("recording failed");
        state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
        qelt::Log::clear();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel(std::string(preset) +
                   (threads ? ", " + std::to_string(threads) + " threads" : ", default threads"));
}

BENCHMARK(BM_EncodeAppSettings)
    ->Apply([](benchmark::internal::Benchmark* b) {
        // 1 thread, every core, and the recorder's default (0: automatic, at most 8).
        const int all = int(std::max(1u, std::thread::hardware_concurrency()));
        for (int preset = 0; preset < 5; ++preset)
            for (int threads : {1, all, 0}) b->Args({threads, preset});
    })
    ->ArgNames({"threads", "preset"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
