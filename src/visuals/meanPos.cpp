/*
 * Sums the objects' world positions each frame and places the node at their average.
 */
#include "visuals/meanPos.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"

namespace qelt {

QELT_COMPONENT(meanPos, t) {
    t.field("objects", &meanPos::objects);
    t.field("posSum", &meanPos::posSum);
}

void meanPos::onFrame() {
    // Also guards the division by the count below.
    if (objects.empty()) return;
    // Restarted each frame, or earlier sums would pile up.
    posSum = {0, 0, 0};
    for (const Ref<Node>& n : objects) posSum = posSum + n->transform().worldPosition();
    node().transform().setWorldPosition(posSum * (1.0f / float(objects.size())));
}

}  // namespace qelt
