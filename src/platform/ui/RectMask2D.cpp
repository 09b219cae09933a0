/*
 * Registers a component that has no fields to load from a scene.
 */
#include "platform/ui/RectMask2D.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(RectMask2D, t) {
    (void)t;
}

}  // namespace qelt
