#pragma once
// One function per `qelt` subcommand, each in its own file; CommandLine.cpp wires them to CLI11.
#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace qelt {

// Exit statuses shared by the commands.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The chosen command, set by its subcommand's callback and run once the whole line is parsed.
using CommandRun = std::function<int()>;

// `qelt [--storage DIR] [--seed N] [--frames N]`: the app in a window.
void addWindowOptions(CLI::App& app, CommandRun& chosen);
// `qelt run --headless ...`
void addRunCommand(CLI::App& app, CommandRun& chosen);
// `qelt screenshot ... -o FILE.png`
void addScreenshotCommand(CLI::App& app, CommandRun& chosen);
// `qelt render SONG [--size 360|480|720] [--output FILE] ...`
void addRenderCommand(CLI::App& app, CommandRun& chosen);

}  // namespace qelt
