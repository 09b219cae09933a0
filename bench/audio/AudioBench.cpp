// Audio kernels against their targets: spectrum read-out (64 bins: 2 us, 8192 bins: 100 us), mixing,
// time from a streamed request to its first samples (under 50 ms), decoding speed (over 100x real time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/MediaRequest.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

// The spectrum and mixing benchmarks share this one instance, so whatever it keeps from one run is
// still there when the next begins.
AudioEngine& engine() {
    return AudioEngine::instance();
}

// Makes an interleaved stereo clip: frame i fills samples 2i and 2i + 1 with the same value,
// peaking at 0.25. The sine assumes 48000 frames a second, so 1000 Hz repeats every 48 frames.
std::shared_ptr<AudioClip> tone(double hz, int frames) {
    std::vector<float> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.25 * std::sin(2 * std::numbers::pi * hz * i / 48000.0));
    return AudioClip::fromSamples("tone", s, 2);
}

// A 3-minute mp3 made once by ffmpeg.
const std::string& longMp3() {
    // The lambda runs on the first call only. The mp3 itself stays on disk, so a later run finds
    // it and skips ffmpeg.
    static const std::string path = [] {
        std::string dir = QELT_BENCH_TMP;
        std::filesystem::create_directories(dir);
        std::string p = dir + "/three_minutes.mp3";
        if (!std::filesystem::exists(p)) {
            // ffmpeg writes to a .part.mp3 name and mv runs only if it succeeded. An interrupted
            // encode therefore leaves no cut-off file under the final name, which the exists()
            // test would accept from then on.
            std::string cmd =
                "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                "\"aevalsrc=0.3*sin(2*PI*220*t)*sin(2*PI*0.5*t)|0.3*sin(2*PI*330*t):s=44100:d=180\" "
                "-c:a libmp3lame -b:a 192k '" +
                p + ".part.mp3' && mv '" + p + ".part.mp3' '" + p + "'";
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        return p;
    }();
    return path;
}

void BM_Spectrum(benchmark::State& state, FftWindow window) {
    int bins = int(state.range(0));
    auto v = engine().createVoice();
    v->setClip(tone(1000, 48000));
    v->play();
    engine().advance(AudioEngine::kHistoryFrames);
    std::vector<float> out(bins);
    engine().spectrum(out.data(), bins, 0, window);  // plans are made on the first call
    for (auto _ : state) {
        engine().spectrum(out.data(), bins, 0, window);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK_CAPTURE(BM_Spectrum, rect, FftWindow::Rectangular)
    ->Arg(64)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Spectrum, blackman_harris, FftWindow::BlackmanHarris)
    ->Arg(64)
    ->Arg(8192)
    ->Unit(benchmark::kMicrosecond);

void BM_MixOneSecondOfFourVoices(benchmark::State& state) {
    std::vector<std::shared_ptr<AudioVoice>> voices;
    for (int i = 0; i < 4; ++i) {
        auto v = engine().createVoice();
        // Two seconds at 200, 400, 600 and 800 Hz hold whole numbers of periods (400 for the
        // first), so each loop joins its start without a jump.
        v->setClip(tone(200.0 * (i + 1), 48000 * 2));
        v->setLoop(true);
        v->setVolume(0.5f);
        v->play();
        voices.push_back(v);
    }
    for (auto _ : state) {
        // The frame loop's step: 30 frames of 1600.
        for (int f = 0; f < 30; ++f) engine().advance(1600);
    }
    // One iteration mixes 30 * 1600 = 48000 frames, a second of sound, so iterations per second is
    // the real-time factor: 20 ms each would give 50.
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixOneSecondOfFourVoices)->Unit(benchmark::kMillisecond);

void BM_StreamedRequestToFirstSamples(benchmark::State& state) {
    const std::string& path = longMp3();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto request = MediaRequest::audioClip("file://" + path, AudioType::MPEG, true);
        // The wait below ends at the first decoded frames, or when the clip completes with none,
        // which would otherwise spin forever.
        auto clip = request->clip();
        while (clip->lengthFrames() == 0 && !clip->isComplete()) std::this_thread::yield();
        auto first = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(first).count());
        // Destroying the clip stops its decoder.
    }
}
// Manual time counts only what SetIterationTime is given, so tearing down the request and clip is
// left out.
BENCHMARK(BM_StreamedRequestToFirstSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DecodeWholeMp3(benchmark::State& state) {
    const std::string& path = longMp3();
    double seconds = 0;
    for (auto _ : state) {
        auto clip = AudioClip::loadWhole(path);
        // Three passes over the 180 s file add up to about 540 s; decoded in 0.9 s, that reports
        // 600.
        seconds += clip->lengthSeconds();
    }
    // Seconds of sound decoded per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeWholeMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qelt

BENCHMARK_MAIN();
