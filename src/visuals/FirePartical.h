#pragma once
// Sets the simulation speed of Ps to the song's loudness in dB each frame, remapped (see
// LoudnessReactor): in practice the speed is the level, negative (so frozen) below refValue.
//   { "type": "FirePartical", "Ps": "#flames:ParticleSystem" }
#include "visuals/LoudnessReactor.h"

namespace qelt {

class FirePartical : public LoudnessReactor {
  public:
    void onFrame() override;
};

}  // namespace qelt
