#pragma once
// Keeps the immediate-mode controls (Gui) above a screen's own controls at its foot: while this
// component runs, Gui::area() ends at the top edge of its node's rect on the screen. Code that lays
// out Gui controls from the foot of the screen then stays clear of those controls, and lays out as
// it would on the whole screen wherever none is running. On a dialog that covers the screen it leaves
// no area: the immediate-mode controls neither show nor take a tap while the dialog is up.
//   { "type": "GuiKeepOut" }   on a rect of a screen-space canvas
#include "platform/engine/Component.h"

namespace qelt {

class GuiKeepOut : public Component {
  public:
    void onEnable() override;
    void onDisable() override;

    // Screen pixels from the screen's foot up to the highest top edge of the running keep-outs; 0
    // when none runs.
    static float footBand();

  private:
    // The top edge of this node's rect on the screen, in pixels from the foot; 0 off a canvas.
    float topOnScreen() const;
};

}  // namespace qelt
