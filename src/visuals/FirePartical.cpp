/*
 * Turns the measured loudness into a particle speed.
 */
#include "visuals/FirePartical.h"

namespace qelt {

QELT_COMPONENT(FirePartical, t) {
    LoudnessReactor::describe(t);
}

void FirePartical::onFrame() {
    // Must come first: it refreshes the dbValue read below.
    GetVolume();
    Ps->main.simulationSpeed = dbValue;
    Ps->main.simulationSpeed = remapSpeed(Ps->main.simulationSpeed);
}

}  // namespace qelt
