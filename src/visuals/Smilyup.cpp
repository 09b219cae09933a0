#include "visuals/Smilyup.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(Smilyup, t) {
    BarVisualizer::describe(t, &Smilyup::Visualizerobjects);
}

void Smilyup::onStart() {
    Visualizerobjects.clear();
    collectImages(node(), Visualizerobjects);
}

void Smilyup::onFrame() {
    std::span<const float> bins = spectrum();
    const size_t count = std::min(Visualizerobjects.size(), bins.size());
    for (size_t k = 0; k < count; ++k) {
        Node& n = Visualizerobjects[k]->node();
        float from = ownRect(n).rect().y;
        Vec3 p = n.transform().localPosition();
        n.transform().setLocalPosition({p.x, blend(from, bins[k]), 0});
    }
}

}  // namespace qelt
