#pragma once
// The plain wave line generator: the animated sine wave of Wave.h drawn every frame by the line drawer
// on the same node, in the node's local space, `traceWidth` wide, with `traceMaterial`.
//   { "type": "WaveLine", "freq": 3, "amp": 0.6, "walkAuto": 4, "spiral": true, "traceMaterial": "glow" }
#include <memory>
#include <vector>

#include "platform/effectpacks/Wave.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/LineRenderer.h"

namespace qelt {

class WaveLine : public Component, public WaveSettings, public WaveState {
  public:
    std::shared_ptr<Material> traceMaterial;
    float traceWidth = 0.3f;
    Ref<LineRenderer> lrComp;

    void onCreate() override;
    void onFrame() override;

  private:
    std::vector<Vec3> vertices_;
};

}  // namespace qelt
