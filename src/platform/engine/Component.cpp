/*
 * Turns a component's requests into engine work and tracks whether its hooks may run. Routines and
 * timed calls are held by the Engine singleton, keyed by this component. Hooks and operations
 * called by name go through Engine::guard, so a std::exception is logged and does not reach the
 * caller.
 */
#include "platform/engine/Component.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace qelt {

Component::~Component() = default;

const std::string& Component::typeName() const {
    static const std::string unknown = "Component";
    return type_ ? type_->name : unknown;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is stored even on an inactive node, but no hook runs then.
    if (!node_ || !node_->activeInHierarchy() || destroyed_) return;
    if (enabled && !running_) {
        // Set before the hook, so onEnable already sees isActiveAndEnabled() true and may disable
        // itself again.
        running_ = true;
        Engine::guard(*this, "onEnable", [this] { onEnable(); });
    } else if (!enabled && running_) {
        running_ = false;
        Engine::guard(*this, "onDisable", [this] { onDisable(); });
    }
}

bool Component::isActiveAndEnabled() const {
    return running_;
}

void Component::startRoutine(std::string_view name, Routine routine) {
    // An inactive component cannot start routines, as in the engines this follows.
    if (!node_ || !node_->activeInHierarchy() || destroyed_) {
        Log::error("Exception: " + typeName() + "." + std::string(name) +
                   ": a routine cannot start while its object is inactive");
        return;
    }
    Engine::instance().startRoutine(*this, name, std::move(routine));
}

void Component::stopAllRoutines() {
    Engine::instance().stopRoutines(*this);
}

void Component::callLater(std::string_view operation, float delaySeconds) {
    // A negative period marks a call that runs once.
    Engine::instance().addTimedCall(*this, operation, delaySeconds, -1.0f);
}

void Component::callRepeating(std::string_view operation, float delaySeconds, float periodSeconds) {
    Engine::instance().addTimedCall(*this, operation, delaySeconds, periodSeconds);
}

void Component::cancelCalls() {
    // An empty name matches every operation of this component.
    Engine::instance().cancelTimedCalls(*this, {});
}
void Component::cancelCalls(std::string_view operation) {
    Engine::instance().cancelTimedCalls(*this, operation);
}

void Component::invoke(std::string_view operation, const std::string& argument) {
    // An unknown name is logged and dropped, so a mistyped timed call fails only when it comes
    // due.
    const OperationInfo* op = type_ ? type_->operation(operation) : nullptr;
    if (!op) {
        Log::error("Exception: " + typeName() + "." + std::string(operation) + ": no such operation");
        return;
    }
    Engine::guard(*this, operation, [&] { op->call(*this, argument); });
}

}  // namespace qelt
