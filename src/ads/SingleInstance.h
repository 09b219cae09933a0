#pragma once
// The ad components' single-instance rule: the object survives scene loads; the first component of
// its class is kept, and a later copy destroys its own object.
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Ref.h"

namespace qelt {

// True when `component` became `instance`; false when it was a later copy (its object then goes).
template <class T>
bool keepFirstInstance(T& component, Ref<T>& instance, const char* name) {
    Node* root = &component.node();
    while (root->parent()) root = root->parent();
    Engine::instance().dontDestroyOnLoad(*root);
    if (instance && instance.get() != &component) {
        Engine::instance().destroy(&component.node());
        return false;
    }
    instance = &component;
    instance.setFieldName(name);
    return true;
}

}  // namespace qelt
