#pragma once
// Marks the root object of the editor screen, so the UI manager can show and hide it.
#include "platform/engine/Component.h"

namespace qelt {

class VideoEditor : public Component {};

}  // namespace qelt
