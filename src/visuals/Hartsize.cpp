/*
 * Drives the scale of each image from its bin.
 */
#include "visuals/Hartsize.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(Hartsize, t) {
    Hartsize::describe(t);
}

void Hartsize::drive(Image& element, float m) {
    Node& n = element.node();
    float y = blend(n.transform().localScale().y, m);
    // The old x never counts, so unequal scales are not preserved; z becomes 0.
    float x = blend(y, m);
    n.transform().setLocalScale({x, y, 0});
}

}  // namespace qelt
