#include "visuals/Hartsize.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(Hartsize, t) {
    BarVisualizer::describe(t, &Hartsize::Visualizerobjects);
}

void Hartsize::onStart() {
    Visualizerobjects.clear();
    collectImages(node(), Visualizerobjects);
}

void Hartsize::onFrame() {
    std::span<const float> bins = spectrum();
    const size_t count = std::min(Visualizerobjects.size(), bins.size());
    for (size_t k = 0; k < count; ++k) {
        Node& n = Visualizerobjects[k]->node();
        float y = blend(n.transform().localScale().y, bins[k]);
        float x = blend(y, bins[k]);
        n.transform().setLocalScale({x, y, 0});
    }
}

}  // namespace qelt
