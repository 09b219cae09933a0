#pragma once
// A component attached to a node. It runs only while enabled and its node and all ancestors are
// active. Hooks, in the order the engine calls them (the frame order itself is in Engine.cpp):
//   onCreate   once, the first time the node is active in the hierarchy
//   onEnable   each time it becomes enabled and active
//   onStart    once, just before its first onFrame
//   onFrame, onLateFrame, onGui    once per frame while running
//   onDisable  each time it stops running (deactivation, disable, destruction)
//   onDestroy  once, at the end of the frame it was destroyed in (only if it was created)
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace qelt {

class Node;
struct TypeInfo;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    Node& node() const { return *node_; }
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and its node active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool created() const { return created_; }

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Routines (coroutines) owned by this component; resumed on the main thread. Starting runs the
    // routine at once up to its first wait. `name` appears in the log if it fails.
    void startRoutine(std::string_view name, Routine routine);
    void stopAllRoutines();

    // Timed calls of an operation by name, in scaled time. They keep running while the node is
    // inactive; only cancelCalls or destruction ends them.
    void callLater(std::string_view operation, float delaySeconds);
    void callRepeating(std::string_view operation, float delaySeconds, float periodSeconds);
    void cancelCalls();
    void cancelCalls(std::string_view operation);

    // Calls an operation by name through the class registry, inside the error boundary.
    void invoke(std::string_view operation, const std::string& argument = {});

    // Component lookup on this component's node.
    template <class T>
    T* getComponent() const;

  private:
    friend class Node;
    friend class Engine;
    friend class SceneLoader;
    friend class SceneBuilder;
    friend struct SceneCloner;
    friend class ClassRegistry;

    Node* node_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool running_ = false;  // between onEnable and onDisable
    bool destroyed_ = false;
    bool doomed_ = false;  // given to destruction: gone at the end of the frame, never started
};

}  // namespace qelt

#include "platform/engine/Node.h"

namespace qelt {
template <class T>
T* Component::getComponent() const {
    return node_->getComponent<T>();
}
}  // namespace qelt
