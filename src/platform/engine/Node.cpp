/*
 * Keeps the scene tree, in which a node owns its children and components and is active only if its
 * ancestors, its own flag and its scene allow it. Changes of flag or parent end in refreshActive,
 * which walks down the tree and runs component hooks where the state flips. A component added to
 * an active node gets its hooks at once. Hooks may change the tree while it is being walked, so
 * the loops that run them go by index and recheck state.
 */
#include "platform/engine/Node.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace qelt {

Node::Node(std::string n) : name(std::move(n)) {}
Node::~Node() = default;

Node* Node::addChild(std::string childName) {
    auto child = std::make_unique<Node>(std::move(childName));
    Node* raw = child.get();
    raw->parent_ = this;
    raw->scene_ = scene_;
    if (rect_) raw->ensureRect();
    children_.push_back(std::move(child));
    // A fresh node has no components, so this only sets its flag; attachComponent runs the hooks
    // for those added later.
    raw->refreshActive(activeInHierarchy_);
    return raw;
}

UiRect& Node::ensureRect() {
    if (!rect_) rect_ = std::make_unique<UiRect>(*this);
    return *rect_;
}

void Node::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root has no parent, so a live scene stands in for one. Under an inactive parent the new
    // flag is stored but no hook runs.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->live());
    refreshActive(parentActive);
}

void Node::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !destroyed_ && scene_ && scene_->live();
    // Children derive their state from this node, so an unchanged state ends the walk here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        // Index loop: a hook may add components to this node.
        for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
            Component* c = components_[i].get();
            if (c->destroyed_) continue;
            if (!c->created_) {
                // Set before the call, so a hook that toggles the node cannot cause a second
                // onCreate.
                c->created_ = true;
                Engine::guard(*c, "onCreate", [c] { c->onCreate(); });
            }
            // onCreate may have disabled the component or deactivated the node, hence the fresh
            // check. running_ pairs each onEnable with one onDisable.
            if (c->enabled_ && !c->running_ && activeInHierarchy_) {
                c->running_ = true;
                Engine::guard(*c, "onEnable", [c] { c->onEnable(); });
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->running_) {
                c->running_ = false;
                Engine::guard(*c, "onDisable", [c] { c->onDisable(); });
            }
            // Done for components that were not running too, since deactivation ends their
            // routines as well.
            Engine::instance().stopRoutines(*c);
        }
    }
    // Passes the member rather than `now`, because a hook may have changed it in the meantime.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void Node::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->setSceneRecursive(scene);
}

void Node::setParent(Node* newParent, bool keepWorldPosition) {
    // Moving a node under itself or a descendant would make a cycle of owning pointers cut off
    // from the scene.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
    Vec3 world = transform_.worldPosition();
    // Holds the only ownership while the node is in neither list; letting it go early would
    // destroy the subtree.
    std::unique_ptr<Node> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    } else if (scene_) {
        self = scene_->releaseRoot(this);
    }
    if (!self) return;
    parent_ = newParent;
    if (newParent) {
        // The whole subtree needs the new scene before refreshActive below reads it.
        setSceneRecursive(newParent->scene_);
        newParent->children_.push_back(std::move(self));
    } else {
        Scene* target = scene_ ? scene_ : Engine::instance().activeScene();
        target->adoptRoot(std::move(self));
    }
    if (keepWorldPosition) transform_.setWorldPosition(world);
    // Moving between two active parents changes no state, so no hooks run.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->live()));
}

size_t Node::siblingIndex() const {
    if (!parent_) return scene_ ? scene_->rootIndex(this) : 0;
    auto& s = parent_->children_;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return i;
    return 0;
}

void Node::setSiblingIndex(size_t index) {
    if (!parent_) {
        if (scene_) scene_->moveRoot(this, index);
        return;
    }
    auto& s = parent_->children_;
    size_t from = siblingIndex();
    // The index is the final position, counted after removal: in A, B, C, moving A to 1 gives B,
    // A, C. Larger values mean last.
    index = std::min(index, s.size() - 1);
    auto moving = std::move(s[from]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + index, std::move(moving));
}

void Node::setAsLastSibling() {
    size_t count = parent_ ? parent_->children_.size() : (scene_ ? scene_->roots().size() : 1);
    setSiblingIndex(count - 1);
}

void Node::visit(const std::function<void(Node&)>& fn) {
    fn(*this);
    // The size is read again on each pass, so children that fn appends are visited too.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

bool Node::isDescendantOf(const Node* other) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

std::string Node::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

Component* Node::addComponent(std::string_view typeName) {
    const TypeInfo* type = ClassRegistry::find(typeName);
    if (!type) throw std::invalid_argument("unknown component type: " + std::string(typeName));
    auto c = ClassRegistry::create(*type);
    Component* raw = c.get();
    attachComponent(std::move(c), *type);
    return raw;
}

// The node and type are set before the engine or a hook sees the component. On an inactive node
// the hooks wait for refreshActive.
void Node::attachComponent(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component* raw = c.get();
    raw->node_ = this;
    raw->type_ = &type;
    components_.push_back(std::move(c));
    Engine::instance().attach(raw);
    if (activeInHierarchy_) {
        raw->created_ = true;
        Engine::guard(*raw, "onCreate", [raw] { raw->onCreate(); });
        if (raw->enabled_ && activeInHierarchy_ && !raw->running_) {
            raw->running_ = true;
            Engine::guard(*raw, "onEnable", [raw] { raw->onEnable(); });
        }
    }
}

// Matches the exact type name, whereas the template version also finds derived types.
Component* Node::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroyed_ && c->typeName() == typeName) return c.get();
    return nullptr;
}

}  // namespace qelt
