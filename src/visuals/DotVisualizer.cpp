#include "visuals/DotVisualizer.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(DotVisualizer, t) {
    DotVisualizer::describe(t);
}

void DotVisualizer::drive(Node& element, float m) {
    UiRect& r = ownRect(element);
    Vec2 size = r.size();
    r.setSize({size.x, blend(size.y, m)});
}

}  // namespace qelt
