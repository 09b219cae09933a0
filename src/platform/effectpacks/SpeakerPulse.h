#pragma once
// The audio player kit's speaker pulse: the listed objects swell with the bass of what is playing,
// like a speaker cone, and settle back between beats. Switching it off returns them to their size.
//   { "type": "SpeakerPulse", "targets": ["#logo", "#photo"], "sensitivity": 8, "maxScale": 1.25,
//     "release": 6 }
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace qelt {

class SpeakerPulse : public Component {
  public:
    static constexpr int kBins = 64;

    std::vector<Ref<Node>> targets;
    float sensitivity = 8;   // scale gained per unit of bass magnitude
    float maxScale = 1.25f;  // largest swell
    float release = 6;       // how fast a swell settles, per second

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;

  private:
    std::vector<Vec3> rest_;  // the targets' own scales
    float pulse_ = 0;
};

}  // namespace qelt
