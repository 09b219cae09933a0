/*
 * Registers the component and hands each driven element's own rect to the shared height blend.
 */
#include "visuals/DotVisualizer.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(DotVisualizer, t) {
    DotVisualizer::describe(t);
}

void DotVisualizer::drive(Node& element, float m) {
    blendHeight(ownRect(element), m);
}

}  // namespace qelt
