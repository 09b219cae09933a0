/*
 * Turns each catalogue entry into a registered operation, a kFilters row and a method body, so a
 * new filter needs only a catalogue line and a larger array size. The methods all go through
 * show(), which finds components on MainObj by name.
 */
#include "effects/EffectManager.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Node.h"

namespace qelt {

QELT_COMPONENT(EffectManager, t) {
    t.field("MainObj", &EffectManager::MainObj);
#define QELT_FILTER_REGISTER(operation, logLine, ...) t.op(#operation, &EffectManager::operation);
    QELT_FILTER_CATALOGUE(QELT_FILTER_REGISTER)
#undef QELT_FILTER_REGISTER
}

const std::array<EffectManager::Filter, 15> EffectManager::kFilters{{
#define QELT_FILTER_ENTRY(operation, logLine, ...) {#operation, logLine, {__VA_ARGS__}},
    QELT_FILTER_CATALOGUE(QELT_FILTER_ENTRY)
#undef QELT_FILTER_ENTRY
}};

#define QELT_FILTER_OPERATION(operation, logLine, ...)  \
    void EffectManager::operation(const std::string&) { \
        show(logLine, {__VA_ARGS__});                   \
    }
QELT_FILTER_CATALOGUE(QELT_FILTER_OPERATION)
#undef QELT_FILTER_OPERATION

Component& EffectManager::component(std::string_view typeName) const {
    Node& picture = *MainObj;
    Component* c = picture.getComponent(typeName);
    // Thrown partway through show(), this leaves the components already handled in their new
    // state.
    if (!c) throw MissingReference("no " + std::string(typeName) + " on " + picture.path());
    return *c;
}

void EffectManager::show(std::string_view line, std::initializer_list<std::string_view> on) {
    Log::info(line);
    // BwZoom switches twelve off here and two on below; Solo lists none, so all fourteen go off.
    for (std::string_view type : kSwitchOrder)
        if (std::find(on.begin(), on.end(), type) == on.end()) component(type).setEnabled(false);
    for (std::string_view type : on) component(type).setEnabled(true);
}

}  // namespace qelt
