#pragma once
// A control that calls its onClick bindings when tapped (pressed and released over it).
//   { "type": "Button", "onClick": [ { "target": "#home:Main_panel", "op": "OnPlay_btn" } ], "interactable":
//   true }
#include "platform/engine/OperationCall.h"
#include "platform/ui/Selectable.h"

namespace qelt {

class Button : public Selectable {
  public:
    OperationBinding onClick;

    // What a tap does: calls onClick when the button is running and interactable. Returns whether it did.
    bool press();

    void pointerClick(const PointerEvent&) override;
};

}  // namespace qelt
