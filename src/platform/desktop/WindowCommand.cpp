/*
 * Makes the window what the app opens when no subcommand is given. Parsing stores a closure in
 * `chosen`; run later, it prepares the storage folder, opens a WindowHost and returns the status
 * of its run.
 */
#include <CLI/CLI.hpp>

#include <iostream>
#include <limits>

#include "platform/desktop/Commands.h"
#include "platform/desktop/Harness.h"
#include "platform/desktop/NetworkOptions.h"
#include "platform/desktop/WindowHost.h"

namespace qelt {

void addWindowOptions(CLI::App& app, CommandRun& chosen) {
    auto o = std::make_shared<WindowOptions>();
    app.add_option("--storage", o->storage, "Folder that stands for the phone's storage (default $HOME)");
    // A seed of 0 counts as none given, so the host takes one from the clock.
    app.add_option("--seed", o->seed, "Seed of the shared random generator (default: from the clock)");
    addNetworkOptions(app, o->network);
    app.add_option("--frames", o->frames, "Close the window after this many frames")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    app.callback([o, &chosen, &app] {
        // Without this test the window could replace the choice a subcommand has made.
        if (app.get_subcommands().empty())
            chosen = [o] {
                std::string error;
                if (!o->storage.empty() && !HarnessOptions::prepareStorage(o->storage, error)) {
                    std::cerr << "qelt: " << error << "\n";
                    return kExitStorage;
                }
                WindowHost host(*o);
                if (!host.open(error)) {
                    std::cerr << "qelt: " << error << "\n";
                    return kExitFailure;
                }
                return host.run();
            };
    });
}

}  // namespace qelt
