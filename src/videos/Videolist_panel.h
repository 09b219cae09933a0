#pragma once
// The saved-video list panel. Shown and hidden by the home panel and the UI manager; listing,
// playing and deleting the recordings are added by the saved-video work.
#include "platform/engine/Component.h"

namespace qelt {

class Videolist_panel : public Component {};

}  // namespace qelt
