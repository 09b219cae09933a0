/*
 * Defines the one shared texture pointer, which starts out null.
 */
#include "shell/Global.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

std::shared_ptr<Texture> Global::CurrantTexture;

QELT_COMPONENT(Global, t) {
    (void)t;
}

}  // namespace qelt
