#pragma once
// The saved-video list panel. Its back control returns to the home panel; listing, playing and
// deleting the recordings are added by the saved-video work.
#include "platform/engine/Component.h"

namespace qelt {

class Videolist_panel : public Component {
  public:
    void Onback_btn();
};

}  // namespace qelt
