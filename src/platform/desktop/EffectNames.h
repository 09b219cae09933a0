#pragma once
// The effect and filter names the command line takes, and what the editor scene offers of them.
// An effect is named by its selector or its root (`Lotus`, `LotusE`), a filter by its operation
// (`BwZoom`), in any letter case.
#include <string>
#include <string_view>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/Effectmanager.h"

namespace CLI {
class Validator;
}

namespace qelt {

const Effectmanager::Entry* effectNamed(std::string_view name);
const EffectManager::Filter* filterNamed(std::string_view name);

// Option checks that turn a name into its selector or operation, or refuse it listing the valid ones.
CLI::Validator effectName();
CLI::Validator filterName();

// The loaded editor's offer: each category panel with the effects its buttons select, in button
// order, the built effects no panel offers, those not built, and the filter strip's labels.
struct EffectOffer {
    struct Category {
        std::string name;
        std::vector<const Effectmanager::Entry*> effects;
    };
    std::vector<Category> categories;
    std::vector<const Effectmanager::Entry*> unoffered;  // built, but no panel's button selects it
    std::vector<const Effectmanager::Entry*> unbuilt;    // no root in the scene
    std::vector<std::pair<const EffectManager::Filter*, std::string>> filters;  // with the chip's label
};
// Reads it from the loaded main scene (the editor need not be shown).
EffectOffer editorOffer();

}  // namespace qelt
