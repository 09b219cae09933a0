/*
 * Moves each image vertically with its bin.
 */
#include "visuals/Smilyup.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(Smilyup, t) {
    Smilyup::describe(t);
}

void Smilyup::drive(Image& element, float m) {
    Node& n = element.node();
    float from = ownRect(n).rect().y;
    Vec3 p = n.transform().localPosition();
    // Only x survives from the old position; z is set to 0 and y is computed afresh.
    n.transform().setLocalPosition({p.x, blend(from, m), 0});
}

}  // namespace qelt
