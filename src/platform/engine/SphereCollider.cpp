/*
 * Registers the collider's type so that scene files can set its radius.
 */
#include "platform/engine/SphereCollider.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(SphereCollider, t) {
    t.field("radius", &SphereCollider::radius);
}

}  // namespace qelt
