/*
 * Switches scene nodes on and off so that a selection shows one effect. The catalogue macro is
 * expanded here into registered fields, registered operations, a lookup table and the selector
 * bodies, which keeps those four in step. Each selector ends in select(), which clears the list
 * and then lights its own root; onStart() lights one entry and switches nothing off.
 */
#include "effects/Effectmanager.h"

#include <stdexcept>
#include <string>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"

namespace qelt {

QELT_COMPONENT(Effectmanager, t) {
#define QELT_EFFECT_ROOT(selector, root) t.field(#root, &Effectmanager::root);
    QELT_EFFECT_CATALOGUE(QELT_EFFECT_ROOT)
#undef QELT_EFFECT_ROOT
    t.field("Effectlist", &Effectmanager::Effectlist);
    t.field("EffectFalse", &Effectmanager::EffectFalse);
#define QELT_EFFECT_SELECTOR(selector, root) t.op(#selector, &Effectmanager::selector);
    QELT_EFFECT_CATALOGUE(QELT_EFFECT_SELECTOR)
#undef QELT_EFFECT_SELECTOR
}

// The size is fixed: a 53rd catalogue entry would not compile, and a missing one would leave a
// blank last element.
const std::array<Effectmanager::Entry, 52> Effectmanager::kCatalogue{{
#define QELT_EFFECT_ENTRY(selector, root) {#selector, #root, &Effectmanager::root},
    QELT_EFFECT_CATALOGUE(QELT_EFFECT_ENTRY)
#undef QELT_EFFECT_ENTRY
}};

void Effectmanager::magic() {
    Log::info("magic Click");
    select(magicE);
}

#define QELT_EFFECT_SELECTOR(selector, root) \
    void Effectmanager::selector() {         \
        select(root);                        \
    }
QELT_EFFECT_PLAIN_SELECTORS(QELT_EFFECT_SELECTOR)
#undef QELT_EFFECT_SELECTOR

void Effectmanager::onStart() {
    const int pick = Random::rangeInt(kFirstPick, kPickEnd);
    // A pick of 50 needs a list of at least 51 entries; operator[] below does no check of its own.
    if (size_t(pick) >= Effectlist.size())
        throw std::out_of_range("index out of range: Effectlist has no entry " + std::to_string(pick) +
                                " (it holds " + std::to_string(Effectlist.size()) + ")");
    Effectlist[size_t(pick)]->setActive(true);
}

void Effectmanager::select(const Ref<Node>& root) {
    // The counter lives in the field, so a pass that ends at a missing entry leaves its index there.
    for (EffectFalse = 0; EffectFalse < int(Effectlist.size()); ++EffectFalse)
        Effectlist[size_t(EffectFalse)]->setActive(false);
    // Must follow the pass: a root that is itself in Effectlist would otherwise end up off.
    root->setActive(true);
}

}  // namespace qelt
