/*
 * Registers the component with the fields ParticleReactor describes, adding none.
 */
#include "visuals/Smilypartical.h"

namespace qelt {

QELT_COMPONENT(Smilypartical, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
