/*
 * Adds a fixed turn to the node's rotation each frame; 180 frames make a full circle.
 */
#include "visuals/Rotat.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"

namespace qelt {

QELT_COMPONENT(Rotat, t) {
    (void)t;
}

void Rotat::onFrame() {
    Transform& tr = node().transform();
    tr.setLocalRotation(tr.localRotation() * Quat::fromAxisAngle({0, 0, 1}, -2));
}

}  // namespace qelt
