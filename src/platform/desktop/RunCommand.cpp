/*
 * Registers the headless run and carries it out. Parsing only fills the options and stores a
 * closure in the caller's CommandRun; the harness is built when that closure is called. The run
 * then prepares the storage and script, plays the script and its closing frames, and turns the
 * outcome into an exit status.
 */
#include <CLI/CLI.hpp>

#include <iostream>
#include <limits>

#include "platform/desktop/Commands.h"
#include "platform/desktop/Harness.h"
#include "platform/desktop/NetworkOptions.h"
#include "platform/desktop/ScriptRunner.h"
#include "platform/desktop/StopSignals.h"
#include "platform/engine/Engine.h"

namespace qelt {
namespace {

struct RunOptions {
    bool headless = false;
    std::string storage;
    uint32_t seed = 1;
    float fps = 30;
    int frames = 300;
    std::string script;
    NetworkOptions network;
};

int runHeadless(const RunOptions& o) {
    // The range check lets "nan" through (no comparison holds for it).
    if (!(o.fps >= 1 && o.fps <= 240)) {
        std::cerr << "--fps: expected a number from 1 to 240\n";
        return kExitUsage;
    }
    std::string scriptText;
    HarnessOptions ho;
    // This fills the script text and the harness options, so it comes before the settings below
    // and before a harness exists.
    if (int status = prepareHeadless("qelt run", o.script, o.storage, scriptText, ho); status != kExitOk)
        return status;
    ho.seed = o.seed;
    ho.fps = o.fps;
    ho.echoLog = true;
    StopSignals::install();
    ho.online = !o.network.offline;
    ho.ads = o.network.ads;
    Harness h(ho);
    // A failing status from the script is returned first, ahead of a caught stop signal, which in
    // turn goes ahead of a scene error.
    if (int status = startAndRunScript("qelt run", h, scriptText, o.frames); status != kExitOk) return status;
    if (StopSignals::caught()) {
        std::cerr << "qelt run: " << StopSignals::stopNow() << "\n";
        return StopSignals::exitStatus(StopSignals::caught());
    }
    // The log has said why; the status says that the run did not show what the scene should.
    return Engine::instance().sceneError().empty() ? kExitOk : kExitBrokenScene;
}

}  // namespace

void addRunCommand(CLI::App& app, CommandRun& chosen) {
    // Shared ownership keeps the options alive after this function returns: the parser writes into
    // them later, and the stored closure reads them later still.
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Run the app (in a window, or headless with --headless)");
    run->add_flag("--headless", options->headless, "No window: fixed-step clock, log to stdout");
    run->add_option("--storage", options->storage,
                    "Folder that stands for the phone's storage (default $HOME)");
    run->add_option("--seed", options->seed, "Seed of the shared random generator");
    run->add_option("--fps", options->fps, "Fixed-step frame rate")->check(CLI::Range(1.0f, 240.0f));
    run->add_option("--frames", options->frames, "Frames to run after the script")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    run->add_option("--script", options->script,
                    "Steps to run: wait, frames, press, call, key back, type, screenshot");
    addNetworkOptions(*run, options->network);
    run->callback([options, &chosen] {
        // Thrown before the assignment, so a run without --headless leaves the caller's choice as
        // it was.
        if (!options->headless) throw CLI::ValidationError("run: the window is `qelt` alone; add --headless");
        chosen = [options] { return runHeadless(*options); };
    });
}

}  // namespace qelt
