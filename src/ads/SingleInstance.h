#pragma once
// The ad components' single-instance rule: the object survives scene loads; the first component of
// its class is kept, and a later copy destroys its own object.
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Ref.h"

namespace qelt {

// Called from each ad component's onCreate: `component` becomes `instance` (named `name` in a
// missing reference's message), unless an earlier one is kept; then this copy's object goes.
template <class T>
void keepFirstInstance(T& component, Ref<T>& instance, const char* name) {
    Node* root = &component.node();
    while (root->parent()) root = root->parent();
    Engine::instance().dontDestroyOnLoad(*root);
    if (instance && instance.get() != &component) {
        Engine::instance().destroy(&component.node());
        return;
    }
    instance = &component;
    instance.setFieldName(name);
}

}  // namespace qelt
