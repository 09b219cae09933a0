#pragma once
// The editor's two effect controls: how strongly the effects answer the music (beat) and how fast
// they move (speed). The Beat and Speed sliders call SetBeat and SetSpeed with their value; 0.5 is
// the effects as designed.
//   { "type": "EffectTuning" }    Beat slider onValueChanged -> SetBeat, Speed slider -> SetSpeed
// beat = 2 x slider (0: the music moves nothing, 1: twice the response), read by the effects as a
// gain on what they hear; speed = 4^(2 x slider - 1) (0.25x to 4x), the engine's motion scale while
// this component runs. Without a running EffectTuning both are 1.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class EffectTuning : public Component {
  public:
    float beat = 1;
    float speed = 1;

    // Multiplier of the music's effect on the effects (the newest running EffectTuning's, else 1).
    static float beatGain();

    void onEnable() override;
    void onDisable() override;
    // `value`: a slider value 0..1 as text; anything else is ignored.
    void SetBeat(const std::string& value);
    void SetSpeed(const std::string& value);

  private:
    static Ref<EffectTuning> current_;
};

}  // namespace qelt
