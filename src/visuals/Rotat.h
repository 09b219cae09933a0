#pragma once
// Spins its node by -2 degrees about its own z axis every frame (so its speed follows the frame rate).
#include "platform/engine/Component.h"

namespace qelt {

class Rotat : public Component {
  public:
    void onFrame() override;
};

}  // namespace qelt
