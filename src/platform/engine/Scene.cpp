/*
 * Keeps a scene's ordered list of root nodes, which the scene owns: roots enter through adoptRoot,
 * which addRoot also uses, and releaseRoot hands ownership back to the caller.
 */
#include "platform/engine/Scene.h"

#include <algorithm>

namespace qelt {

Node* Scene::addRoot(std::string name) {
    auto n = std::make_unique<Node>(std::move(name));
    return adoptRoot(std::move(n));
}

Node* Scene::adoptRoot(std::unique_ptr<Node> node) {
    Node* raw = node.get();
    raw->parent_ = nullptr;
    raw->setSceneRecursive(this);
    roots_.push_back(std::move(node));
    // Runs last, so that the node already has its scene and its place in roots_ when its active
    // state is worked out from live_.
    raw->refreshActive(live_);
    return raw;
}

std::unique_ptr<Node> Scene::releaseRoot(Node* node) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [node](auto& p) { return p.get() == node; });
    if (it == roots_.end()) return nullptr;
    auto out = std::move(*it);
    roots_.erase(it);
    return out;
}

size_t Scene::rootIndex(const Node* node) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == node) return i;
    return 0;
}

void Scene::moveRoot(const Node* node, size_t index) {
    size_t from = rootIndex(node);
    index = std::min(index, roots_.size() - 1);
    auto moving = std::move(roots_[from]);
    roots_.erase(roots_.begin() + from);
    roots_.insert(roots_.begin() + index, std::move(moving));
}

}  // namespace qelt
