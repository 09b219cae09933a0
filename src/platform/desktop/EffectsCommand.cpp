// `qelt effects`: what the editor offers, read from its scene: the effects by category panel, the
// built effects no panel offers yet, those whose roots are not built, and the filters with their
// chip labels.
#include <CLI/CLI.hpp>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/desktop/Commands.h"
#include "platform/desktop/EffectNames.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

void printEffect(const Effectmanager::Entry& e) {
    std::printf("  %-16s %s\n", std::string(e.selector).c_str(), std::string(e.root).c_str());
}

// A storage folder of its own for the listing, gone when it ends: reading the scene is no reason to
// create the app's folders in the user's home.
struct ScratchStorage {
    ScratchStorage() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qelt-effects-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchStorage() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

int listEffects() {
    ScratchStorage scratch;
    if (scratch.path.empty()) {
        std::cerr << "qelt effects: cannot make a temporary folder under "
                  << std::filesystem::temp_directory_path().string() << "\n";
        return kExitFailure;
    }
    HarnessOptions ho;
    ho.storage = scratch.path;
    Harness h(ho);
    Log::setEcho(stderr);
    Log::setEchoLevel(LogLevel::Warning);
    try {
        h.start("Main Scean");
    } catch (const SceneError& e) {
        std::cerr << "qelt effects: broken scene: " << e.what() << "\n";
        return kExitFailure;
    }
    h.frames(1);
    const EffectOffer offer = editorOffer();
    std::printf("Effects by category (selector, root; either names it for qelt render --effect)\n");
    for (const EffectOffer::Category& c : offer.categories) {
        std::printf("%s\n", c.name.c_str());
        for (const Effectmanager::Entry* e : c.effects) printEffect(*e);
    }
    if (!offer.unoffered.empty()) {
        std::printf("In no panel yet\n");
        for (const Effectmanager::Entry* e : offer.unoffered) printEffect(*e);
    }
    if (!offer.unbuilt.empty()) {
        std::printf("Not built yet\n");
        for (const Effectmanager::Entry* e : offer.unbuilt) printEffect(*e);
    }
    std::printf("Filters (operation, label; the operation names it for qelt render --filter)\n");
    for (const auto& [f, label] : offer.filters)
        std::printf("  %-16s %s\n", std::string(f->operation).c_str(), label.c_str());
    return kExitOk;
}

}  // namespace

void addEffectsCommand(CLI::App& app, CommandRun& chosen) {
    CLI::App* cmd = app.add_subcommand("effects", "List the effects by category and the picture filters");
    cmd->callback([&chosen] { chosen = [] { return listEffects(); }; });
}

}  // namespace qelt
