/*
 * Connects the wave computation to a line drawer on the same node: onCreate finds or adds the
 * drawer, and onFrame relies on it.
 */
#include "platform/effectpacks/WaveLine.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Time.h"
#include "platform/render/RenderFields.h"

namespace qelt {

QELT_COMPONENT(WaveLine, t) {
    t.field("traceMaterial", &WaveLine::traceMaterial);
    t.field("traceWidth", &WaveLine::traceWidth);
    describeWave(t);
}

void WaveLine::onCreate() {
    lrComp = getComponent<LineRenderer>();
    if (!lrComp) lrComp = node().addComponent<LineRenderer>();
    lrComp->useWorldSpace = false;
    if (traceMaterial) lrComp->material = traceMaterial;
}

void WaveLine::onFrame() {
    // The component is both settings and state, so buildWave's corrections and walkShift carry
    // over to the next frame.
    buildWave(*this, *this, Time::deltaTime(), vertices_);
    lrComp->widthMultiplier = traceWidth;
    drawWave(*this, *this, vertices_, *lrComp);
}

}  // namespace qelt
