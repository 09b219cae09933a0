#include "visuals/particalAudio.h"

namespace qelt {

QELT_COMPONENT(particalAudio, t) {
    LoudnessReactor::describe(t);
    t.field("Ps2", &particalAudio::Ps2);
}

void particalAudio::onFrame() {
    GetVolume();
    // Ps first: without Ps2 the frame ends here with Ps at the raw level.
    Ps->main.simulationSpeed = dbValue;
    Ps2->main.simulationSpeed = dbValue;
    Ps->main.simulationSpeed = remapSpeed(Ps->main.simulationSpeed);
    const float speed = Ps2->main.simulationSpeed;
    if (speed >= 6) {
        Ps2->trails.enabled = true;
    } else if (speed <= 5) {
        Ps2->main.simulationSpeed = 0;
        Ps2->trails.enabled = false;
    }
}

}  // namespace qelt
