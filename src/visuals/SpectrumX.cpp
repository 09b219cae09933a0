#include "visuals/SpectrumX.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(SpectrumX, t) {
    BarVisualizer::describe(t, &SpectrumX::Visualizerobjects);
}

void SpectrumX::onStart() {
    Visualizerobjects.clear();
    collectNodes(node(), Visualizerobjects);
}

void SpectrumX::onFrame() {
    std::span<const float> bins = spectrum();
    const size_t count = std::min(Visualizerobjects.size(), bins.size());
    for (size_t k = 0; k < count; ++k) {
        Node& element = *Visualizerobjects[k];
        UiRect& r = ownRect(element);
        Vec2 size = r.size();
        r.setSize({blend(size.y, bins[k]), size.y});
        recolour(imageOnOrBelow(element), bins[k]);
    }
}

}  // namespace qelt
