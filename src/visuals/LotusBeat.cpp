/*
 * Registers the component with the fields of VisualizerScript, adding none.
 */
#include "visuals/LotusBeat.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(LotusBeat, t) {
    t.base<VisualizerScript>();
}

}  // namespace qelt
