#pragma once
// Beating hearts: each image widget's local scale is driven; y from the current scale y, then x from
// the new y, both with the same target and limits (so the limits apply to the scale factor).
#include "visuals/BarVisualizer.h"

namespace qelt {

class Image;

class Hartsize : public BarFamily<Image> {
  protected:
    void drive(Image& element, float m) override;
};

}  // namespace qelt
