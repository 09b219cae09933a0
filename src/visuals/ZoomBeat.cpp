/*
 * Moves the image's scale toward a target chosen by the shared flag.
 */
#include "visuals/ZoomBeat.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"

namespace qelt {

bool ZoomBeat::Zoom = false;

QELT_COMPONENT(ZoomBeat, t) {
    t.field("mainImag", &ZoomBeat::mainImag);
}

void ZoomBeat::onStart() {
    // The flag is static and outlives a component, so a leftover zoom is cleared here.
    Zoom = false;
}

void ZoomBeat::onFrame() {
    Transform& tr = mainImag->transform();
    Vec3 scale = tr.localScale();
    float target = Zoom ? 1.5f : 1.0f;
    // Capping the step at 1 prevents overshoot; 0.02 s takes scale 1 to 1.01.
    float t = std::clamp(Time::deltaTime(), 0.0f, 1.0f);
    tr.setLocalScale({scale.x + (target - scale.x) * t, scale.y + (target - scale.y) * t,
                      scale.z + (target - scale.z) * t});
}

}  // namespace qelt
