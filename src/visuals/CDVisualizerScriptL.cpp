/*
 * Resizes and then repaints each image from the same bin magnitude.
 */
#include "visuals/CDVisualizerScriptL.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(CDVisualizerScriptL, t) {
    CDVisualizerScriptL::describe(t);
}

void CDVisualizerScriptL::drive(Image& element, float m) {
    // A missing rect throws here, before the colour is touched.
    blendHeight(ownRect(element.node()), m);
    recolour(element, m);
}

}  // namespace qelt
