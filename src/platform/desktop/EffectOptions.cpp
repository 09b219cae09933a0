/*
 * Registers the effect and filter options, then applies the parsed values as harness calls.
 * Parsing has already turned each name into its table spelling, so it can be joined to the class
 * name: `--effect LotusE` calls `Effectmanager.Lotus`. A non-empty return is an error message, and
 * the filter has not been applied then either.
 */
#include "platform/desktop/EffectOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "platform/desktop/EffectNames.h"
#include "platform/desktop/Harness.h"

namespace qelt {

void addEffectOptions(CLI::App& cmd, EffectOptions& options) {
    cmd.add_option("--effect", options.effect, "The effect, by selector or root (see `qelt effects`)")
        ->transform(effectName());
    cmd.add_option("--filter", options.filter, "The picture filter, by operation (see `qelt effects`)")
        ->transform(filterName());
}

std::string applyEffectOptions(Harness& h, const EffectOptions& options) {
    if (!options.effect.empty()) {
        const EffectOffer offer = editorOffer();
        // Comparing addresses works because the offer and effectNamed both point into kCatalogue.
        auto unbuilt = [&](const Effectmanager::Entry* e) {
            return std::find(offer.unbuilt.begin(), offer.unbuilt.end(), e) != offer.unbuilt.end();
        };
        if (unbuilt(effectNamed(options.effect))) {
            std::string built;
            for (const Effectmanager::Entry& b : Effectmanager::kCatalogue)
                if (!unbuilt(&b)) built += (built.empty() ? "" : ", ") + std::string(b.selector);
            return "the effect " + options.effect + " is not built yet; the built effects are: " + built;
        }
        h.call("Effectmanager." + options.effect);
    }
    if (!options.filter.empty()) h.call("EffectManager." + options.filter, options.filter);
    return {};
}

}  // namespace qelt
