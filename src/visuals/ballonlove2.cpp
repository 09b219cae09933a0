/*
 * Registers ballonlove2 with exactly the fields ParticleReactor describes, adding none.
 */
#include "visuals/ballonlove2.h"

namespace qelt {

QELT_COMPONENT(ballonlove2, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
