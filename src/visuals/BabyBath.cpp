/*
 * Registers this type with what ParticleReactor describes, adding nothing further.
 */
#include "visuals/BabyBath.h"

namespace qelt {

QELT_COMPONENT(BabyBath, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
