/*
 * Keeps the check graphic's enabled state equal to isOn. A click goes through setIsOn, which
 * ignores an unchanged state, updates the graphic and then notifies; enabling only refreshes the
 * graphic.
 */
#include "platform/ui/Toggle.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(Toggle, t) {
    t.base<Selectable>();
    t.field("isOn", &Toggle::isOn);
    t.field("graphic", &Toggle::graphic);
    t.field("onValueChanged", &Toggle::onValueChanged);
}

void Toggle::show() {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn = on;
    show();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    setIsOnWithoutNotify(on);
    // Static, so the pointers passed on stay valid after this call returns.
    static const std::string kTrue = "true", kFalse = "false";
    invokeAll(onValueChanged, on ? &kTrue : &kFalse);
}

void Toggle::pointerClick(const PointerEvent&) {
    if (isInteractable()) setIsOn(!isOn);
}

void Toggle::onEnable() {
    Selectable::onEnable();
    show();
}

}  // namespace qelt
