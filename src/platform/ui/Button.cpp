/*
 * Exposes the button's onClick bindings as a field and routes clicks through press, which refuses
 * when not interactable.
 */
#include "platform/ui/Button.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(Button, t) {
    t.base<Selectable>();
    t.field("onClick", &Button::onClick);
}

bool Button::press() {
    if (!isInteractable()) return false;
    invokeAll(onClick);
    return true;
}

void Button::pointerClick(const PointerEvent&) {
    press();
}

}  // namespace qelt
