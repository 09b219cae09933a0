#include "platform/desktop/CommandLine.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "platform/desktop/Commands.h"

namespace qelt {
namespace {

// An option written before the subcommand (`qelt --storage X render SONG`) goes to the subcommand
// when it takes one of that name and was not given it there too; any other is refused, so no
// option is silently ignored.
void handOnToSubcommand(CLI::App& app) {
    const auto subcommands = app.get_subcommands();
    if (subcommands.empty()) return;
    CLI::App& sub = *subcommands.front();
    for (CLI::Option* given : app.get_options()) {
        if (given->count() == 0 || given->get_lnames().empty()) continue;
        const std::string name = "--" + given->get_lnames().front();
        CLI::Option* own = sub.get_option_no_throw(name);
        if (!own) throw CLI::ValidationError(name, "is not an option of `" + sub.get_name() + "`");
        if (own->count() > 0) continue;
        for (const std::string& value : given->results()) own->add_result(value);
        own->run_callback();
    }
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    CLI::App app{"Qelt: turn a song into a short portrait music video"};
    app.require_subcommand(0, 1);
    CommandRun chosen;
    addWindowOptions(app, chosen);
    addRunCommand(app, chosen);
    addScreenshotCommand(app, chosen);
    addRenderCommand(app, chosen);
    addBeatsCommand(app, chosen);
    addEffectsCommand(app, chosen);
    try {
        app.parse(argc, argv);
        handOnToSubcommand(app);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    return chosen ? chosen() : kExitOk;
}

}  // namespace qelt
