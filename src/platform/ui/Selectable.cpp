/*
 * Turns the press, enable and interactable state into one tint. Events update pressed_ and then
 * call applyTint, which works the colour out afresh from the current fields, so calls may repeat
 * in any order.
 */
#include "platform/ui/Selectable.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(Selectable, t) {
    t.field("interactable", &Selectable::interactable);
    t.field("targetGraphic", &Selectable::targetGraphic);
    t.field("normalColor", &Selectable::normalColor);
    t.field("pressedColor", &Selectable::pressedColor);
    t.field("disabledColor", &Selectable::disabledColor);
}

Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

void Selectable::applyTint() {
    Graphic* g = graphic();
    if (!g) return;
    // A control that is off leaves its graphic white; disabledColor is for a running control with
    // interactable false.
    if (!isActiveAndEnabled())
        g->tint = Color::white();
    else
        g->tint = !interactable ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Selectable::pointerDown(const PointerEvent&) {
    if (!isInteractable()) return;
    pressed_ = true;
    applyTint();
}

void Selectable::pointerUp(const PointerEvent&) {
    // Not guarded as pointerDown is: a control switched to non-interactable while held must still
    // drop its press.
    pressed_ = false;
    applyTint();
}

void Selectable::onEnable() {
    applyTint();
}

void Selectable::onDisable() {
    pressed_ = false;
    applyTint();
}

// Interactable may be switched by any code at any time; the look follows once a frame.
void Selectable::onLateFrame() {
    applyTint();
}

}  // namespace qelt
