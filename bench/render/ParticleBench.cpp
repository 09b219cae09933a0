// 10 000 live particles simulated on the fixed-step clock and drawn at 720 x 1280 on 2 threads, as an
// effect would set them up: soft round sparks with additive blending, rotating SVG hearts, and sparks
// pushed about by the noise module (as fire and smoke are). Reports
// the simulation and the drawing per frame separately, and CPU times that a busy machine does not inflate:
// both threads together, and the calling thread alone (simulation, the serial part of the drawing and
// its share of the bands: about the frame's wall time on two free cores).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SceneRenderer.h"

using namespace qelt;

namespace {

namespace fs = std::filesystem;

// CPU time of every thread of the process, in milliseconds: on a busy machine wall time also counts
// the waits for a core, this does not.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The start colours and renderer module of each case; everything else is the same field of drifting
// particles: soft round sparks tinted and added, coloured SVG hearts in their own colours, and the same
// hearts tinted (each channel scaled apart: the slowest path), and the sparks with two octaves of noise.
struct Case {
    const char* startColor;
    const char* renderer;
    const char* noise = R"({ "enabled": false })";
};
const Case kCases[] = {
    {R"(["#ffb347ff", "#ff4f8bff"])", R"({ "blendMode": "Additive" })"},
    {R"("#ffffffff")", R"({ "sprite": ")" QELT_ASSETS_DIR R"(/sprites/heart_96.svg" })"},
    {R"(["#ffb347ff", "#ff4f8bff"])", R"({ "sprite": ")" QELT_ASSETS_DIR R"(/sprites/heart_96.svg" })"},
    {R"(["#ffb347ff", "#ff4f8bff"])", R"({ "blendMode": "Additive" })",
     R"({ "enabled": true, "strength": 0.3, "frequency": 1.2, "scrollSpeed": 0.2, "octaves": 2 })"},
};

ParticleSystem* loadScene(const Case& c, Camera*& camera) {
    Engine::reset();
    Random::seed(11);
    fs::path dir = fs::temp_directory_path() / ("qelt-particle-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "bench.json") << R"({ "scene": "Bench", "objects": [
        { "name": "Cam", "position": [0, 0, -10], "components": [ { "type": "Camera", "clearColor": "#10081c" } ] },
        { "name": "Field", "components": [ { "type": "ParticleSystem",
            "main": { "duration": 3, "prewarm": true, "startLifetime": 3, "startSpeed": [0.2, 1],
                      "startSize": [0.05, 0.15], "startRotation": [0, 360],
                      "startColor": )" << c.startColor
                                      << R"(, "maxParticles": 10000 },
            "emission": { "rateOverTime": 3400 },
            "shape": { "shapeType": "Box", "scale": [6, 10, 2] },
            "rotationOverLifetime": { "enabled": true, "angularVelocity": 90 },
            "colorOverLifetime": { "enabled": true, "color": { "gradient": [[0, "#ffffff00"], [0.2, "#ffffffff"], [1, "#ffffff00"]] } },
            "noise": )" << c.noise << R"(,
            "renderer": )" << c.renderer
                                      << R"( } ] } ] })";
    Engine::instance().setSceneFolder(dir.string());
    Scene& s = Engine::instance().loadSceneNow("Bench");
    fs::remove_all(dir);
    camera = s.roots()[0]->getComponent<Camera>();
    return s.roots()[1]->getComponent<ParticleSystem>();
}

void BM_TenThousandParticles(benchmark::State& state) {
    Camera* cam = nullptr;
    ParticleSystem* ps = loadScene(kCases[state.range(0)], cam);
    SceneRenderer renderer(2);
    RenderTarget target(720, 1280);
    Engine::instance().runFixed(2, 30);
    renderer.renderCameras({cam}, target);
    using Clock = std::chrono::steady_clock;
    double simulate = 0, draw = 0;
    int live = 0;
    double cpu0 = processCpuMs(), main0 = threadCpuMs();
    for (auto _ : state) {
        auto t0 = Clock::now();
        Engine::instance().runFixed(1, 30);
        auto t1 = Clock::now();
        renderer.renderCameras({cam}, target);
        auto t2 = Clock::now();
        simulate += std::chrono::duration<double, std::milli>(t1 - t0).count();
        draw += std::chrono::duration<double, std::milli>(t2 - t1).count();
        live += ps->particleCount();
        benchmark::DoNotOptimize(target.pixels()[0]);
    }
    double n = double(state.iterations());
    state.counters["cpu_ms_both_threads"] = (processCpuMs() - cpu0) / n;
    state.counters["cpu_ms_main_thread"] = (threadCpuMs() - main0) / n;
    state.counters["simulate_ms"] = simulate / n;
    state.counters["draw_ms"] = draw / n;
    state.counters["live"] = live / n;
    if (const char* out = std::getenv("QELT_PARTICLE_BENCH_PNG"))
        SceneRenderer::savePng(target, std::string(out) + "-" + std::to_string(state.range(0)) + ".png");
    Engine::reset();
}

}  // namespace

BENCHMARK(BM_TenThousandParticles)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
