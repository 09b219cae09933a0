// Frame-loop overhead with many idle components, and the load time of a large scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace qelt {

// A behaviour with a frame step that does (almost) nothing, as most scene components do most frames.
class Idle : public Component {
  public:
    int frames = 0;
    void onFrame() override { ++frames; }
};
// Registration lets the JSON written by LoadSceneFile create this type by name and set its frames
// field.
QELT_COMPONENT(Idle, t) {
    t.field("frames", &Idle::frames);
}

static void FrameWithIdleBehaviours(benchmark::State& state) {
    Engine::reset();
    Log::setEcho(nullptr);
    Scene& scene = Engine::instance().createScene("bench");
    const int count = int(state.range(0));
    // An Arg of 10000 gives 1000 groups of 10 idle children: 10000 behaviours on 11000 nodes. A
    // count that is not a multiple of 10 rounds down.
    for (int i = 0; i < count / 10; ++i) {
        Node* parent = scene.addRoot("group");
        for (int j = 0; j < 10; ++j) parent->addChild("idle")->addComponent<Idle>();
    }
    // One untimed step first, so work done only on the first frame after the nodes are added stays
    // out of the figure.
    Engine::instance().step(1 / 30.f);
    for (auto _ : state) Engine::instance().step(1 / 30.f);
    state.counters["behaviours"] = count;
}
BENCHMARK(FrameWithIdleBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void LoadSceneFile(benchmark::State& state) {
    auto dir = std::filesystem::path(QELT_TEST_TMP) / "bench-scenes";
    std::filesystem::create_directories(dir);
    const int count = int(state.range(0));
    {
        // The inner block closes the stream at its end, so the whole file is flushed before the
        // load reads it.
        std::ofstream out(dir / "big.json");
        out << R"({ "scene": "Big", "objects": [ { "name": "Root", "children": [)";
        for (int i = 0; i < count; ++i)
            out << (i ? "," : "") << R"({ "id": "n)" << i << R"(", "name": "Item", "position": [1, 2, 3],
                "components": [ { "type": "Idle", "frames": )"
                << i << " } ] }";
        out << "] } ] }";
    }
    Engine::reset();
    Log::setEcho(nullptr);
    Engine::instance().setSceneFolder(dir.string());
    for (auto _ : state) Engine::instance().loadSceneNow("Big");
    // Counts the Item nodes only; the Root that holds them makes 5001 for an Arg of 5000.
    state.counters["objects"] = count;
}
BENCHMARK(LoadSceneFile)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace qelt

BENCHMARK_MAIN();
