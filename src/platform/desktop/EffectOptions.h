#pragma once
// Which effect and filter a headless command shows: the options, their check and their application,
// in one place for every command that shows effects (`qelt render`).
//   --effect NAME   an effect by selector or root (Lotus, LotusE), chosen as its button does
//   --filter NAME   a filter by operation (BwZoom), chosen as its chip does
// A name that is neither is refused when the command line is read, listing the valid ones.
#include <string>

namespace CLI {
class App;
}

namespace qelt {

class Harness;

struct EffectOptions {
    std::string effect;  // a selector once checked; empty: the start-up pick
    std::string filter;  // a filter operation once checked; empty: the scene's own
};

// Adds the options to a subcommand.
void addEffectOptions(CLI::App& cmd, EffectOptions& options);
// Calls the chosen selector and filter operation in the open editor. Empty when done; otherwise
// what is wrong for the user (an effect whose root is not built yet, with the built ones).
std::string applyEffectOptions(Harness& h, const EffectOptions& options);

}  // namespace qelt
