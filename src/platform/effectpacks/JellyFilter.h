#pragma once
// Jelly: the picture wobbles like a jelly set on a plate, squashing and stretching, its top swinging
// more than its bottom, with a ripple running along it.
//   { "type": "JellyFilter", "wobble": 0.07, "frequency": 1.4, "speed": 1 }
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class JellyFilter : public PictureEffect {
  public:
    float wobble = 0.07f;    // squash and stretch, fraction of the size
    float frequency = 1.4f;  // wobbles per second

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    // Per row: source x = (rowStart + x * rowStep) (16.16), source y (24.8) and ripple weight (x 256).
    std::vector<int32_t> rowStart_, rowStep_, rowY_, rowWeight_;
    std::vector<int32_t> colDy_;  // ripple, 24.8
};

}  // namespace qelt
