/*
 * Registers the component with the fields ParticleReactor describes, four particle systems here.
 */
#include "visuals/DotFirepartical.h"

namespace qelt {

QELT_COMPONENT(DotFirepartical, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
