/*
 * Gathers the children a layout group should place, works out the padded area and writes a child's
 * rect. A group's arrange can take its list from layoutChildren and its area from contentRect,
 * then hand each result to place.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/ui/Graphic.h"

namespace qelt {

QELT_COMPONENT(LayoutGroup, t) {
    t.field("padding", &LayoutGroup::padding);
    t.field("childAlignment", &LayoutGroup::childAlignment);
    t.field("reverseArrangement", &LayoutGroup::reverseArrangement);
}

Vec2 anchorFraction(TextAnchor a) {
    // MiddleRight is 5: 5 % 3 = 2 gives x 1, and 5 / 3 = 1 gives y 0.5, so the enum's row-by-row
    // order matters.
    int i = int(a);
    return {float(i % 3) / 2.0f, 1.0f - float(i / 3) / 2.0f};
}

const std::vector<Node*>& LayoutGroup::layoutChildren() const {
    // Each call refills the same vector, so a list returned earlier changes with it.
    children_.clear();
    for (auto& ch : node().children())
        if (ch->activeSelf() && ch->rect()) children_.push_back(ch.get());
    if (reverseArrangement) std::reverse(children_.begin(), children_.end());
    return children_;
}

Rect LayoutGroup::contentRect() const {
    Rect r = node().rect() ? node().rect()->rect() : Rect{};
    return {r.x + padding.left, r.y + padding.bottom, r.width - padding.left - padding.right,
            r.height - padding.top - padding.bottom};
}

Vec2 LayoutGroup::preferredSize() const {
    Rect r = node().rect() ? node().rect()->rect() : Rect{};
    return {r.width, r.height};
}

Vec2 LayoutGroup::preferredSizeOf(const Node& n) {
    // Groups are sought in a full pass first, so one wins over a graphic listed before it.
    for (auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get())) return g->preferredSize();
    }
    for (auto& c : n.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()))
            if (g->enabled()) return g->preferredSize();
    return n.rect() ? n.rect()->size() : Vec2{};
}

void LayoutGroup::place(Node& child, Rect r) {
    UiRect& cr = child.ensureRect();
    // With both anchors on one point, sizeDelta is the size itself.
    cr.anchorMin = cr.anchorMax = {0, 1};
    cr.sizeDelta = {r.width, r.height};
    cr.setLocalPivotPosition({r.x + cr.pivot.x * r.width, r.y + cr.pivot.y * r.height});
}

}  // namespace qelt
