/*
 * Drives each element's width and colour from its bin.
 */
#include "visuals/SpectrumX.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(SpectrumX, t) {
    SpectrumX::describe(t);
}

void SpectrumX::drive(Node& element, float m) {
    UiRect& r = ownRect(element);
    Vec2 size = r.size();
    // The width is blended from the current height, so last frame's width has no influence.
    r.setSize({blend(size.y, m), size.y});
    recolour(imageOnOrBelow(element), m);
}

}  // namespace qelt
