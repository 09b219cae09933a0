/*
 * Each frame passes bin 5 of the audible spectrum to spectrumColour and writes the result to the
 * text.
 */
#include "visuals/TextColorChanger.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Text.h"

namespace qelt {

QELT_COMPONENT(TextColorChanger, t) {
    t.field("VisualizerSimples", &TextColorChanger::VisualizerSimples);
    t.field("Name", &TextColorChanger::Name);
}

void TextColorChanger::onFrame() {
    std::span<const float> bins = readout_.audible(VisualizerSimples);
    // Index 5 needs six bins; with fewer, the text keeps its colour.
    if (bins.size() < 6) return;
    Name->color = spectrumColour(bins[5]);
}

}  // namespace qelt
