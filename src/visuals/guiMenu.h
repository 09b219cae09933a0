#pragma once
// The control panel of three wave spheres, at the bottom-right of the screen: a Red / Green / Blue
// toolbar picks a sphere, whose wave line generator then gets sliders for its frequency (0..20), extra
// lobes (0..20), walk speed (-80..80) and amplitude (vertical, 15 at the top to 0), and a "Spiral"
// toggle. Holding the second mouse button drags the picked sphere along the camera's axes.
//   { "type": "guiMenu", "sphere1": "#red", "sphere2": "#green", "sphere3": "#blue", "cam": "#cam" }
#include <array>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class guiMenu : public Component {
  public:
    Ref<Node> sphere1, sphere2, sphere3;
    Ref<Node> cam;
    Ref<Node> activeSphere;
    float guiWidth = 200;
    float guiHeight = 150;
    std::array<std::string, 3> tbContent{"Red", "Green", "Blue"};
    int tgInt = 0;

    void onGui() override;
    void onFrame() override;
};

}  // namespace qelt
