#pragma once
// Jumping smileys: each image widget's local y is driven, blended from its own rect's lower edge
// (-pivot y x height) rather than from where it stood last frame, so it follows the current bin.
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class Smilyup : public BarFamily<Image> {
  protected:
    void drive(Image& element, float m) override;
};

}  // namespace qelt
