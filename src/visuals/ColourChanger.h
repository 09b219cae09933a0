#pragma once
// Repaints a material's "_TintColor" and a text every frame, each with its own random colour whose hue
// and saturation lie between bin 5 of the audible spectrum and 1. The material is shared, so every
// particle system and line drawn with it changes colour together.
//   { "type": "ColourChanger", "PsMat": "smoke_tint", "Name": "#caption:Text" }
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "visuals/SpectrumReadout.h"

namespace qelt {

class Material;
class Text;

class ColourChanger : public Component {
  public:
    int VisualizerSimples = 64;
    std::shared_ptr<Material> PsMat;
    Ref<Text> Name;

    void onFrame() override;

  private:
    SpectrumReadout readout_;
};

}  // namespace qelt
