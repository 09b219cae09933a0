/*
 * Colours a material and a text each frame from a single spectrum bin.
 */
#include "visuals/ColourChanger.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/render/Material.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFields.h"

namespace qelt {

QELT_COMPONENT(ColourChanger, t) {
    t.field("VisualizerSimples", &ColourChanger::VisualizerSimples);
    t.field("PsMat", &ColourChanger::PsMat);
    t.field("Name", &ColourChanger::Name);
}

void ColourChanger::onFrame() {
    std::span<const float> bins = readout_.audible(VisualizerSimples);
    // Index 5 needs six bins; with fewer, as when VisualizerSimples is 4, both colours stay as
    // they are.
    if (bins.size() < 6) return;
    if (!PsMat) throw MissingReference("PsMat is not set");
    PsMat->setColor("_TintColor", spectrumColour(bins[5]));
    Name->color = spectrumColour(bins[5]);
}

}  // namespace qelt
