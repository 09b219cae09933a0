#pragma once
// The home panel: play leads to the editor, videos to the saved-video list, back to the splash.
#include "platform/engine/Component.h"

namespace qelt {

class Main_panel : public Component {
  public:
    void OnPlay_btn();
    void OnVideo_btn();
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
};

}  // namespace qelt
