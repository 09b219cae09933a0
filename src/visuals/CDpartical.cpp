/*
 * Takes its whole registration from ParticleReactor and adds nothing.
 */
#include "visuals/CDpartical.h"

namespace qelt {

QELT_COMPONENT(CDpartical, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
