#include "platform/desktop/EffectOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"

namespace qelt {

void addEffectOptions(CLI::App& cmd, EffectOptions& options) {
    cmd.add_option("--effect", options.effect,
                   "Show this effect root alone (a name from assets/templates/effects, e.g. FireE)");
}

std::vector<std::string> effectRootNames() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e :
         fs::directory_iterator(SceneLoader::templateFolder() + "/effects", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string checkEffectOptions(const EffectOptions& options) {
    if (options.effect.empty()) return {};
    const std::vector<std::string> names = effectRootNames();
    if (std::find(names.begin(), names.end(), options.effect) != names.end()) return {};
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    return "--effect: no effect root named " + options.effect + " (there are: " + known + ")";
}

bool applyEffectOptions(const EffectOptions& options, std::string& error) {
    if (options.effect.empty()) return true;
    const std::vector<std::string> names = effectRootNames();
    std::vector<Node*> roots;
    Node* chosen = nullptr;
    Engine::instance().forEachNode([&](Node& n) {
        if (!std::binary_search(names.begin(), names.end(), n.name)) return;
        roots.push_back(&n);
        if (n.name == options.effect && !chosen) chosen = &n;
    });
    if (!chosen) {
        error = "the scene has no effect root named " + options.effect;
        return false;
    }
    for (Node* n : roots) n->setActive(false);
    chosen->setActive(true);
    return true;
}

}  // namespace qelt
