/*
 * Registers the component with the fields ParticleReactor describes, three systems here.
 */
#include "visuals/LovePartical.h"

namespace qelt {

QELT_COMPONENT(LovePartical, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
