/*
 * Registers the component with the fields of Smilyup, adding none.
 */
#include "visuals/Lovecharacter.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(Lovecharacter, t) {
    t.base<Smilyup>();
}

}  // namespace qelt
