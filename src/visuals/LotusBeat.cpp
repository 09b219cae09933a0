#include "visuals/LotusBeat.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(LotusBeat, t) {
    BarVisualizer::describe(t, &LotusBeat::Visualizerobjects);
}

void LotusBeat::onStart() {
    Visualizerobjects.clear();
    collectNodes(node(), Visualizerobjects);
}

void LotusBeat::onFrame() {
    std::span<const float> bins = spectrum();
    const size_t count = std::min(Visualizerobjects.size(), bins.size());
    for (size_t k = 0; k < count; ++k) {
        UiRect& r = rectOnOrBelow(*Visualizerobjects[k]);
        Vec2 size = r.size();
        r.setSize({size.x, blend(size.y, bins[k])});
    }
}

}  // namespace qelt
