#pragma once
// The home panel: play leads to the editor, videos to the saved-video list, back to the splash.
#include "platform/engine/Component.h"
#include "platform/ui/BackKey.h"

namespace qelt {

class Main_panel : public BackKeyHandler {
  public:
    void OnPlay_btn();
    void OnVideo_btn();

  private:
    void onBack() override;
};

}  // namespace qelt
