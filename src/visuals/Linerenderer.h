#pragma once
// The sample line: a row of L blocks and a line through L vertices, driven by the audible spectrum
// through a Blackman-Harris window (L = the length of `samples`, a power of two). At start the node
// moves to x = -L / 2 (truncated) and z = 0 of its stage (see EffectStage.h) and copies `cube` L times
// one unit apart. Each frame bin i gives the target y = clamp(samples[i] x (i x i + 50), 0, 50): a block
// at or below its target jumps to it, a block above it sinks by `gravity` (in its anchored units), and
// the line shows the targets themselves.
//   { "type": "Linerenderer", "cube": "#block" }   with a LineRenderer on the same node
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/LineRenderer.h"
#include "visuals/SpectrumReadout.h"

namespace qelt {

class Linerenderer : public Component {
  public:
    std::vector<float> samples = std::vector<float>(64);
    Ref<LineRenderer> lRenderer;
    Ref<Node> cube;
    Ref<Node> goTransform;
    Vec2 cubePos;
    std::vector<Ref<Node>> cubesTransform;
    Vec2 gravity{0, 0.25f};

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

  private:
    SpectrumReadout readout_;
};

}  // namespace qelt
