#include "platform/desktop/CommandLine.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "platform/desktop/Commands.h"

namespace qelt {

int runCommandLine(int argc, char** argv) {
    CLI::App app{"Qelt: turn a song into a short portrait music video"};
    app.require_subcommand(0, 1);
    CommandRun chosen;
    addWindowOptions(app, chosen);
    addRunCommand(app, chosen);
    addScreenshotCommand(app, chosen);
    addRenderCommand(app, chosen);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }
    return chosen ? chosen() : kExitOk;
}

}  // namespace qelt
