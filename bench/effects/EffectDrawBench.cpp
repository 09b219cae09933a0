// What each effect root costs to draw, without the encoder: the real main scene with the demo song, one
// root on, the recording cameras drawn at 720 x 1280 every frame of the first seconds of the song, as an
// export draws them. Reports per root the wall time per frame and the CPU time of all threads per frame
// (what a busy machine does not inflate), the worst first.
//   effect_draw_bench [--threads=N] [--seconds=S] [ROOT...]      (no ROOT: all of them)
// An export at 5x real time has 6.7 ms a frame for drawing and encoding together.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/SceneRenderer.h"
#include "support/EffectRootFiles.h"

using namespace qelt;
namespace fs = std::filesystem;

namespace {

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

Node* findNode(const std::string& name) {
    Node* found = nullptr;
    Engine::instance().forEachNode([&](Node& n) {
        if (!found && n.name == name) found = &n;
    });
    return found;
}

struct Figure {
    std::string root;
    double wallMs, cpuMs;
};

}  // namespace

int main(int argc, char** argv) {
    int threads = 2;
    double seconds = 6;
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threads = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
        else
            roots.emplace_back(argv[i]);
    }
    const std::vector<std::string> every = test::effectRootFiles();
    if (roots.empty()) roots = every;

    fs::path storage = fs::temp_directory_path() / ("qelt-effect-draw-bench-" + std::to_string(::getpid()));
    HarnessOptions o;
    o.storage = storage.string();
    o.width = 180;  // the screen is not drawn; keep it small
    o.height = 320;
    auto harness = std::make_unique<Harness>(o);
    harness->start("Main Scean");
    harness->frames(2);
    harness->press("PlayButton");
    harness->frames(2);

    SceneRenderer renderer(threads);
    RenderTarget target(720, 1280);
    std::vector<Figure> figures;
    for (const std::string& root : roots) {
        for (const std::string& other : every)
            if (Node* n = findNode(other)) n->setActive(other == root);
        if (!findNode(root)) {
            std::fprintf(stderr, "no effect root %s\n", root.c_str());
            return 2;
        }
        harness->call("ButtonController.AudioPlayBtn");
        std::vector<Camera*> cameras;
        double wall = 0, cpu = 0;
        int frames = int(seconds * o.fps);
        for (int f = 0; f < frames; ++f) {
            harness->frames(1);
            cameras.clear();
            Engine::instance().forEachNode([&](Node& n) {
                if (auto* c = n.getComponent<Camera>(); c && n.activeInHierarchy() && c->enabled())
                    cameras.push_back(c);
            });
            double c0 = processCpuMs();
            auto t0 = std::chrono::steady_clock::now();
            renderer.renderCameras(cameras, target);
            wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            cpu += processCpuMs() - c0;
        }
        if (const char* dir = std::getenv("QELT_EFFECT_DRAW_PNG"))
            SceneRenderer::savePng(target, std::string(dir) + "/" + root + ".png");
        figures.push_back({root, wall / frames, cpu / frames});
        std::fprintf(stderr, "%-18s %7.2f ms wall %7.2f ms cpu a frame\n", root.c_str(), wall / frames,
                     cpu / frames);
    }
    std::sort(figures.begin(), figures.end(),
              [](const Figure& a, const Figure& b) { return a.cpuMs > b.cpuMs; });
    std::printf("root               wall ms/frame  cpu ms/frame (%d threads, %.0f s of the demo song)\n",
                threads, seconds);
    for (const Figure& f : figures) std::printf("%-18s %13.2f %13.2f\n", f.root.c_str(), f.wallMs, f.cpuMs);
    harness.reset();
    std::error_code ec;
    fs::remove_all(storage, ec);
    return 0;
}
