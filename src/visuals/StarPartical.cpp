/*
 * Registers StarPartical with exactly the fields ParticleReactor describes, adding none.
 */
#include "visuals/StarPartical.h"

namespace qelt {

QELT_COMPONENT(StarPartical, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
