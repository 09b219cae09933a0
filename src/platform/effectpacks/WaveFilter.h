#pragma once
// Waves: rows of the picture sway sideways in two travelling sine waves and columns ripple up and down,
// like a flag in the air. Slightly zoomed so the edges never come into view.
//   { "type": "WaveFilter", "amplitude": 0.03, "wavelength": 0.3, "frequency": 0.7, "speed": 1 }
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class WaveFilter : public PictureEffect {
  public:
    float amplitude = 0.03f;  // of the picture's shorter side
    float wavelength = 0.3f;  // of its height
    float frequency = 0.7f;   // waves per second

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    // Fixed-point source x of each column and row offset; source y of each row and column offset.
    std::vector<int32_t> colX_, rowDx_, rowY_, colDy_;
};

}  // namespace qelt
