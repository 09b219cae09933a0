#pragma once
// One slider at the bottom of the screen for the walk speed (-7 to 7 radians a second) of the wave line
// on `waveSphere`.
//   { "type": "guiE3", "waveSphere": "#wave" }
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class guiE3 : public Component {
  public:
    Ref<Node> waveSphere;

    void onGui() override;
};

}  // namespace qelt
