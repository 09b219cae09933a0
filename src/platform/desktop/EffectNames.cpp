/*
 * Matches typed names against the effect and filter tables and reads from the editor scene which
 * of them its buttons offer. Effectmanager (effects) and EffectManager (filters) are two classes
 * whose names differ only in one letter's case. Lookups return pointers into the static tables, so
 * entries are compared by address and a filter's index comes from pointer subtraction.
 */
#include "platform/desktop/EffectNames.h"

#include <CLI/CLI.hpp>

#include <strings.h>

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/ui/Button.h"
#include "shell/ButtonController.h"
#include "shell/Uimanager.h"
#include "shell/VideoEditor.h"

namespace qelt {
namespace {

// The size test comes first so that a prefix does not match: `Lotus` is not `LotusE`. The explicit
// length matters because a string_view need not end in a null.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The calls of every button at or below `node`, in hierarchy order.
template <class Fn>
void forEachButtonCall(Node& node, Fn fn) {
    node.visit([&](Node& n) {
        if (auto* b = n.getComponent<Button>())
            for (const OperationCall& call : b->onClick) fn(call);
    });
}

}  // namespace

const Effectmanager::Entry* effectNamed(std::string_view name) {
    for (const Effectmanager::Entry& e : Effectmanager::kCatalogue)
        if (sameLetters(e.selector, name) || sameLetters(e.root, name)) return &e;
    return nullptr;
}

const EffectManager::Filter* filterNamed(std::string_view name) {
    for (const EffectManager::Filter& f : EffectManager::kFilters)
        if (sameLetters(f.operation, name)) return &f;
    return nullptr;
}

CLI::Validator effectName() {
    // The check rewrites the string in place, so the option ends up holding the table's own
    // spelling, and an empty result means accepted. `lotuse` is stored as `Lotus`.
    return CLI::Validator(
        [](std::string& name) -> std::string {
            if (const Effectmanager::Entry* e = effectNamed(name)) {
                name = std::string(e->selector);
                return {};
            }
            std::string list;
            for (const Effectmanager::Entry& e : Effectmanager::kCatalogue)
                list +=
                    (list.empty() ? "" : ", ") + std::string(e.selector) + " (" + std::string(e.root) + ")";
            return "no effect or effect root named " + name + "; the effects, by selector (root): " + list;
        },
        "EFFECT");
}

CLI::Validator filterName() {
    return CLI::Validator(
        [](std::string& name) -> std::string {
            if (const EffectManager::Filter* f = filterNamed(name)) {
                name = std::string(f->operation);
                return {};
            }
            std::string list;
            for (const EffectManager::Filter& f : EffectManager::kFilters)
                list += (list.empty() ? "" : ", ") + std::string(f.operation);
            return "no filter named " + name + "; the filters are: " + list;
        },
        "FILTER");
}

// The main scene must be loaded, as the editor is dereferenced unchecked. If either component is
// missing the offer comes back wholly empty, with no filters or unbuilt effects listed either.
EffectOffer editorOffer() {
    EffectOffer offer;
    Node& editor = Uimanager::instance().videoEditor->node();
    auto* catalogue = editor.getComponentInChildren<Effectmanager>(true);
    auto* controller = editor.getComponentInChildren<ButtonController>(true);
    if (!catalogue || !controller) return offer;
    const std::pair<const char*, Ref<Node> ButtonController::*> panels[] = {
        {"General", &ButtonController::GenrealEffectPanal},
        {"Smoke", &ButtonController::SmokeEffectPanal},
        {"Love", &ButtonController::LoveEffectPanal},
        {"God", &ButtonController::GodEffectPanal},
        {"Baby", &ButtonController::BabyEffectPanal},
        {"Birthday", &ButtonController::HappyBirthDay},
        {"Neon", &ButtonController::Neon},
        {"Festival", &ButtonController::festival}};
    for (const auto& [name, field] : panels) {
        // A category is added even when its panel is unset, just with no effects. An effect
        // selected by two buttons of a panel is listed twice.
        EffectOffer::Category category{name, {}};
        if (Node* panel = (controller->*field).get())
            forEachButtonCall(*panel, [&](const OperationCall& call) {
                if (dynamic_cast<Effectmanager*>(call.target.get()))
                    if (const Effectmanager::Entry* e = effectNamed(call.op)) category.effects.push_back(e);
            });
        offer.categories.push_back(std::move(category));
    }
    auto offered = [&](const Effectmanager::Entry* e) {
        for (const EffectOffer::Category& c : offer.categories)
            if (std::find(c.effects.begin(), c.effects.end(), e) != c.effects.end()) return true;
        return false;
    };
    for (const Effectmanager::Entry& e : Effectmanager::kCatalogue) {
        // The entry's member pointer picks its root on the component; an unset root means not
        // built, whether or not a button names the effect.
        if (!(catalogue->*e.field))
            offer.unbuilt.push_back(&e);
        else if (!offered(&e))
            offer.unoffered.push_back(&e);
    }
    // One label per filter, in table order. A filter no button calls keeps an empty label, and
    // when several buttons call the same one the last visited wins.
    std::vector<std::string> labels(EffectManager::kFilters.size());
    forEachButtonCall(editor, [&](const OperationCall& call) {
        if (!dynamic_cast<EffectManager*>(call.target.get())) return;
        if (const EffectManager::Filter* f = filterNamed(call.op))
            labels[size_t(f - EffectManager::kFilters.data())] = call.argument;
    });
    for (size_t i = 0; i < labels.size(); ++i)
        offer.filters.emplace_back(&EffectManager::kFilters[i], labels[i]);
    return offer;
}

}  // namespace qelt
