#pragma once
// One function per `qelt` subcommand, each in its own file; CommandLine.cpp wires them to CLI11.
#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace qelt {

// Exit statuses shared by the commands (a stop signal exits with 128 + the signal).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;      // the app did not get to the step asked for
constexpr int kExitUsage = 2;        // the command line or a script is wrong
constexpr int kExitBrokenScene = 5;  // a scene or template file is broken (named with its JSON path)
constexpr int kExitStorage = 6;      // the storage folder cannot be used

// The chosen command, set by its subcommand's callback and run once the whole line is parsed.
using CommandRun = std::function<int()>;

// `qelt [--storage DIR] [--seed N] [--frames N]`: the app in a window.
void addWindowOptions(CLI::App& app, CommandRun& chosen);
// `qelt run --headless ...`
void addRunCommand(CLI::App& app, CommandRun& chosen);
// `qelt screenshot ... -o FILE.png`
void addScreenshotCommand(CLI::App& app, CommandRun& chosen);
// `qelt render SONG [--size 360|480|720] [--effect NAME] [--filter NAME] [--output FILE] ...`
void addRenderCommand(CLI::App& app, CommandRun& chosen);
// `qelt beats SONG [--kind KIND]`
void addBeatsCommand(CLI::App& app, CommandRun& chosen);
// `qelt effects`
void addEffectsCommand(CLI::App& app, CommandRun& chosen);

}  // namespace qelt
