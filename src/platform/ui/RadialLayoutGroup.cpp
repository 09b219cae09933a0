/*
 * Spreads the children's pivots around the padded rect's centre by angle, and reports the full
 * circle plus padding as its preferred size. Children keep their sizes, but their anchors move to
 * the parent's middle.
 */
#include "platform/ui/RadialLayoutGroup.h"

#include <cmath>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"

namespace qelt {

QELT_COMPONENT(RadialLayoutGroup, t) {
    t.base<LayoutGroup>();
    t.field("radius", &RadialLayoutGroup::radius);
    t.field("startAngle", &RadialLayoutGroup::startAngle);
    t.field("angleStep", &RadialLayoutGroup::angleStep);
    t.field("clockwise", &RadialLayoutGroup::clockwise);
    t.field("rotateChildren", &RadialLayoutGroup::rotateChildren);
}

void RadialLayoutGroup::arrange() {
    const auto& kids = layoutChildren();
    if (kids.empty()) return;
    Vec2 centre = contentRect().center();
    // Four children and no angleStep give 90 degrees each; clockwise then negates the step, even
    // one set by hand.
    float step = angleStep != 0 ? angleStep : 360.0f / float(kids.size());
    if (clockwise) step = -step;
    for (size_t i = 0; i < kids.size(); ++i) {
        float deg = startAngle + step * float(i);
        float rad = deg * kDegToRad;
        UiRect& r = kids[i]->ensureRect();
        // Read before the anchors change, because a stretched rect's size depends on them.
        Vec2 size = r.size();
        r.anchorMin = r.anchorMax = {0.5f, 0.5f};
        r.sizeDelta = size;
        r.setLocalPivotPosition({centre.x + radius * std::cos(rad), centre.y + radius * std::sin(rad)});
        // At 90 degrees, the top of the circle, the turn is 0, since up already points outwards
        // there.
        if (rotateChildren) kids[i]->transform().setLocalEulerAngles({0, 0, deg - 90});
    }
}

Vec2 RadialLayoutGroup::preferredSize() const {
    return {2 * radius + padding.left + padding.right, 2 * radius + padding.top + padding.bottom};
}

}  // namespace qelt
