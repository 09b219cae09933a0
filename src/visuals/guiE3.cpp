/*
 * Draws a slider that reads and writes walkAuto directly on the wave component, so no copy is kept
 * here.
 */
#include "visuals/guiE3.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Gui.h"
#include "visuals/LineWaveCollider.h"

namespace qelt {

QELT_COMPONENT(guiE3, t) {
    t.field("waveSphere", &guiE3::waveSphere);
}

void guiE3::onGui() {
    auto* wave = waveSphere->getComponent<LineWaveCollider>();
    if (!wave) throw MissingReference("no LineWaveCollider on " + waveSphere->path());
    const Rect screen = Gui::area();
    const float w = screen.width, h = screen.height;
    // Sized from the screen: 1000 wide puts the slider from x 400 to 600.
    wave->walkAuto = Gui::horizontalSlider({0.4f * w, h - 20, 0.2f * w, 10}, wave->walkAuto, -7, 7);
}

}  // namespace qelt
