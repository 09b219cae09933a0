/*
 * Registers the inherited fields and, for each element driven, blends the height of the rect that
 * rectOnOrBelow picks.
 */
#include "visuals/VisualizerScript.h"

#include "platform/engine/Node.h"
#include "platform/engine/UiRect.h"
#include "platform/ui/Image.h"

namespace qelt {

QELT_COMPONENT(VisualizerScript, t) {
    VisualizerScript::describe(t);
}

void VisualizerScript::drive(Node& element, float m) {
    blendHeight(rectOnOrBelow(element), m);
}

}  // namespace qelt
