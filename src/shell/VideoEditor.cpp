/*
 * Registers a component type that exposes no fields or operations.
 */
#include "shell/VideoEditor.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(VideoEditor, t) {
    (void)t;
}

}  // namespace qelt
