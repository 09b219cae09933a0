#pragma once
// Which effect a headless command shows: the options, their check and their application, in one place
// for every command that shows effects (`qelt render`).
//   --effect ROOT   that effect root on and every other effect root off, e.g. --effect FireE
// An effect root is a node named after one of the files in <assets>/templates/effects/.
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace qelt {

struct EffectOptions {
    std::string effect;  // a root name; empty: the scene's own choice
};

// Adds the options to a subcommand.
void addEffectOptions(CLI::App& cmd, EffectOptions& options);
// The effect root names the app ships, sorted.
std::vector<std::string> effectRootNames();
// Empty when the options name what exists; otherwise what is wrong, for the user.
std::string checkEffectOptions(const EffectOptions& options);
// Switches the roots in the running scene; false (with the reason in `error`) when the scene lacks
// the chosen root.
bool applyEffectOptions(const EffectOptions& options, std::string& error);

}  // namespace qelt
