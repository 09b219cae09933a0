#pragma once
// Repaints a text every frame with a random colour whose hue and saturation lie between bin 5 of the
// audible spectrum and 1 (so loud music narrows them toward saturated magenta and red).
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "visuals/SpectrumReadout.h"

namespace qelt {

class Text;

class TextColorChanger : public Component {
  public:
    int VisualizerSimples = 64;
    Ref<Text> Name;

    void onFrame() override;

  private:
    SpectrumReadout readout_;
};

}  // namespace qelt
