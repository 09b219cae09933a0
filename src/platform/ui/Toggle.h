#pragma once
// An on/off control: a tap flips isOn; the check graphic shows while on; onValueChanged gets
// "true" or "false" when the state changes.
//   { "type": "Toggle", "isOn": false, "graphic": "#check:Image", "onValueChanged": [ ... ] }
#include "platform/engine/OperationCall.h"
#include "platform/ui/Selectable.h"

namespace qelt {

class Toggle : public Selectable {
  public:
    bool isOn = false;
    Ref<Graphic> graphic;
    OperationBinding onValueChanged;

    // Notifies onValueChanged only when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    void pointerClick(const PointerEvent&) override;
    void onEnable() override;

  private:
    void show();
};

}  // namespace qelt
