#pragma once
// A scene object: name, tag, own active flag, parent, ordered children, a Transform, an optional
// UiRect, and the components it owns.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"
#include "platform/engine/UiRect.h"

namespace qelt {

class Component;
class Scene;

class Node : public Object {
  public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    std::string name;
    std::string tag;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs onCreate/onEnable below; deactivating runs onDisable and ends routines.
    void setActive(bool active);

    Node* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    size_t childCount() const { return children_.size(); }
    Node* child(size_t i) const { return children_[i].get(); }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    // Adds a new child at the end and returns it.
    Node* addChild(std::string childName);
    // Moves this node under `newParent` (nullptr: a root of its scene), at the end of its children.
    void setParent(Node* newParent, bool keepWorldPosition = false);
    size_t siblingIndex() const;
    void setSiblingIndex(size_t index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    // Depth-first visit of this node and its descendants in hierarchy order.
    void visit(const std::function<void(Node&)>& fn);
    bool isDescendantOf(const Node* other) const;
    // "Root/Child/Leaf", for log lines and errors.
    std::string path() const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    bool hasRect() const { return rect_ != nullptr; }
    UiRect* rect() const { return rect_.get(); }
    UiRect& ensureRect();

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* addComponent(std::string_view typeName);
    template <class T>
    T* addComponent();
    template <class T>
    T* getComponent() const;
    Component* getComponent(std::string_view typeName) const;
    // First T on this node or its descendants, in hierarchy order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

  private:
    friend class Engine;
    friend class SceneLoader;
    friend class SceneBuilder;
    friend struct SceneCloner;
    friend class Scene;
    friend class Component;

    void attachComponent(std::unique_ptr<Component> c, const struct TypeInfo& type);
    void refreshActive(bool parentActive);
    void setSceneRecursive(Scene* scene);

    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_{*this};
    std::unique_ptr<UiRect> rect_;
    bool destroyed_ = false;
};

}  // namespace qelt

#include "platform/engine/ClassRegistry.h"

namespace qelt {

template <class T>
T* Node::addComponent() {
    return static_cast<T*>(addComponent(ClassRegistry::typeOf<T>().name));
}

template <class T>
T* Node::getComponent() const {
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* Node::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Node::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::function<void(const Node&)> walk = [&](const Node& n) {
        if (!includeInactive && !n.activeInHierarchy_) return;
        for (auto& c : n.components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : n.children_) walk(*ch);
    };
    walk(*this);
    return out;
}

}  // namespace qelt
