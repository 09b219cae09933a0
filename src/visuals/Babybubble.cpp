/*
 * Registration is left entirely to ParticleReactor's shared description.
 */
#include "visuals/Babybubble.h"

namespace qelt {

QELT_COMPONENT(Babybubble, t) {
    ParticleReactor::describe(t);
}

}  // namespace qelt
