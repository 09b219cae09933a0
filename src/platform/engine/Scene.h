#pragma once
// A loaded scene: its name and its root nodes in order.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Node.h"

namespace qelt {

class Scene {
  public:
    explicit Scene(std::string name, bool live = true) : name_(std::move(name)), live_(live) {}

    const std::string& name() const { return name_; }
    // Nodes of a live scene can be active; templates held for copying live in a scene that is not.
    bool live() const { return live_; }
    const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
    // A new root node at the end of the scene, active when the scene is live.
    Node* addRoot(std::string name);
    // Takes a node (and its subtree) as the last root of this scene.
    Node* adoptRoot(std::unique_ptr<Node> node);
    std::unique_ptr<Node> releaseRoot(Node* node);
    size_t rootIndex(const Node* node) const;
    void moveRoot(const Node* node, size_t index);

  private:
    std::string name_;
    bool live_;
    std::vector<std::unique_ptr<Node>> roots_;
};

}  // namespace qelt
