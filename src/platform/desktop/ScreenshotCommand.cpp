/*
 * Registers a subcommand that runs the app headless and saves its screen to a file. Parsing only
 * fills the options and stores a closure in `chosen`; the work starts when the caller runs that
 * closure. takeScreenshot then checks the size text, the script, the storage and the output folder
 * before it builds the Harness, so bad input is reported without starting the app. The output path
 * goes to stdout only once the picture has been written.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>

#include "platform/desktop/Commands.h"
#include "platform/desktop/Harness.h"
#include "platform/desktop/ScriptRunner.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FileKind.h"

namespace qelt {
namespace {

struct ScreenshotOptions {
    std::string storage;
    uint32_t seed = 1;
    std::string script;
    int frames = 120;
    std::string size = "720x1280";
    std::string output;
};

int takeScreenshot(const ScreenshotOptions& o) {
    int width = 0, height = 0;
    char x = 0;
    std::istringstream sizeText(o.size);
    // "720x1280" reads as 720, 'x', 1280. std::ws then skips trailing blanks and must reach the
    // end, so "720x1280p" is refused. A number too large for an int fails the read itself.
    if (!(sizeText >> width >> x >> height) || x != 'x' || !(sizeText >> std::ws).eof() || width < 16 ||
        height < 16 || width > 8192 || height > 8192) {
        std::cerr << "qelt screenshot: --size must be WIDTHxHEIGHT, each from 16 to 8192, e.g. 720x1280: "
                  << o.size << "\n";
        return kExitUsage;
    }
    std::string scriptText, error;
    HarnessOptions ho;
    if (int status = prepareHeadless("qelt screenshot", o.script, o.storage, scriptText, ho);
        status != kExitOk)
        return status;
    // Said before anything runs, as a missing script is.
    if (const std::string folder = std::filesystem::path(o.output).parent_path().string();
        !folder.empty() && !makeFolder(folder, error)) {
        std::cerr << "qelt screenshot: cannot write " << o.output << ": " << error << "\n";
        return kExitFailure;
    }
    ho.seed = o.seed;
    ho.width = width;
    ho.height = height;
    Harness h(ho);
    if (int status = startAndRunScript("qelt screenshot", h, scriptText, o.frames); status != kExitOk)
        return status;
    // startAndRunScript reports only a broken splash; this catches a scene that broke later,
    // during the script or the frames.
    if (!Engine::instance().sceneError().empty()) {
        std::cerr << "qelt screenshot: broken scene: " << Engine::instance().sceneError() << "\n";
        return kExitBrokenScene;
    }
    if (!h.screenshot(o.output, &error)) {
        std::cerr << "qelt screenshot: " << error << "\n";
        return kExitFailure;
    }
    std::cout << o.output << "\n";
    return kExitOk;
}

}  // namespace

void addScreenshotCommand(CLI::App& app, CommandRun& chosen) {
    auto o = std::make_shared<ScreenshotOptions>();
    CLI::App* cmd = app.add_subcommand("screenshot", "Run the app headless and save the screen as a PNG");
    cmd->add_option("--storage", o->storage, "Folder that stands for the phone's storage (default $HOME)");
    cmd->add_option("--seed", o->seed, "Seed of the shared random generator");
    cmd->add_option("--script", o->script, "Steps to run first (see `qelt run --help`)");
    cmd->add_option("--frames", o->frames, "Frames to run after the script")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    cmd->add_option("--size", o->size, "Screen size WIDTHxHEIGHT");
    cmd->add_option("-o,--output", o->output, "PNG file to write")->required();
    // Both closures hold the shared pointer, so the options outlive this function.
    cmd->callback([o, &chosen] { chosen = [o] { return takeScreenshot(*o); }; });
}

}  // namespace qelt
