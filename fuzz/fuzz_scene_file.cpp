// The scene-file loader: a scene file (with the shipped templates and components) read, built,
// started and run for two frames headless, as `qelt run` would. A SceneError is the loader's
// answer to a broken file; anything else escaping, or any memory error, is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldTraits.h"
#include "platform/engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qelt::Log::setEcho(nullptr);
    std::filesystem::create_directories(qelt::fuzz::scratchFolder() / "scenes");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path folder = qelt::fuzz::scratchFolder();
    qelt::fuzz::writeInput(data, size, "scenes/input.json");
    // The scene is asked for by the name the file gives itself, as the engine finds scenes.
    std::string name = "Fuzz";
    auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_object() && json.contains("scene") && json["scene"].is_string())
        name = json["scene"].get<std::string>();

    qelt::HarnessOptions options;
    options.storage = (folder / "storage").string();
    options.width = 90;
    options.height = 160;
    qelt::Harness harness(options);
    qelt::Engine::instance().setSceneFolder((folder / "scenes").string());
    try {
        harness.start(name);
    } catch (const qelt::SceneError&) {
        return 0;
    }
    harness.frames(2);
    return 0;
}
