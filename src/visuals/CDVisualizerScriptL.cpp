#include "visuals/CDVisualizerScriptL.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(CDVisualizerScriptL, t) {
    CDVisualizerScriptL::describe(t);
}

void CDVisualizerScriptL::drive(Image& element, float m) {
    UiRect& r = ownRect(element.node());
    Vec2 size = r.size();
    r.setSize({size.x, blend(size.y, m)});
    recolour(element, m);
}

}  // namespace qelt
