#pragma once
// FirePartical's drive of Ps, plus a second system Ps2 run at the level with its trails on from 6 dB,
// frozen with trails off at 5 dB or less, and left as it was (trails included) in between.
//   { "type": "particalAudio", "Ps": "#embers:ParticleSystem", "Ps2": "#streaks:ParticleSystem" }
#include "visuals/LoudnessReactor.h"

namespace qelt {

class particalAudio : public LoudnessReactor {
  public:
    Ref<ParticleSystem> Ps2;

    void onFrame() override;
};

}  // namespace qelt
