#include "visuals/CDVisualizerScriptL.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(CDVisualizerScriptL, t) {
    BarVisualizer::describe(t, &CDVisualizerScriptL::Visualizerobjects);
}

void CDVisualizerScriptL::onStart() {
    Visualizerobjects.clear();
    collectImages(node(), Visualizerobjects);
}

void CDVisualizerScriptL::onFrame() {
    std::span<const float> bins = spectrum();
    const size_t count = std::min(Visualizerobjects.size(), bins.size());
    for (size_t k = 0; k < count; ++k) {
        Image& image = *Visualizerobjects[k];
        UiRect& r = ownRect(image.node());
        Vec2 size = r.size();
        r.setSize({size.x, blend(size.y, bins[k])});
        recolour(image, bins[k]);
    }
}

}  // namespace qelt
