#pragma once
// Base of the controls a user presses: whether it takes input and the tint of its target graphic.
// Fields shared by Button, Toggle, Slider and InputField:
//   "interactable": true, "targetGraphic": "#id:Image" (default: the graphic on the same node),
//   "normalColor", "pressedColor", "disabledColor"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace qelt {

class Selectable : public Component, public PointerHandler {
  public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Running and interactable.
    bool isInteractable() const { return interactable && isActiveAndEnabled(); }
    bool isPressed() const { return pressed_; }

    bool handlesPress() const override { return true; }
    void pointerDown(const PointerEvent&) override;
    void pointerUp(const PointerEvent&) override;

    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;

  protected:
    void applyTint();
    Graphic* graphic() const;
    bool pressed_ = false;
};

}  // namespace qelt
