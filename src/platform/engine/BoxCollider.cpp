/*
 * Registers the box collider so scene files can set its size.
 */
#include "platform/engine/BoxCollider.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(BoxCollider, t) {
    t.field("size", &BoxCollider::size);
}

}  // namespace qelt
