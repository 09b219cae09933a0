#pragma once
// Jumping smileys: each image widget's local y is driven, blended from its own rect's lower edge
// (-pivot y x height) rather than from where it stood last frame, so it follows the current bin.
#include <vector>

#include "platform/engine/Ref.h"
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class Smilyup : public BarVisualizer {
  public:
    std::vector<Ref<Image>> Visualizerobjects;

    void onStart() override;
    void onFrame() override;
};

}  // namespace qelt
