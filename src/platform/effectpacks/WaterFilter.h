#pragma once
// Water over the picture: the picture seen through a rippling surface (refraction along three crossing
// wave trains), a net of bright caustic lines drifting over it and a cool water tint.
//   { "type": "WaterFilter", "refraction": 0.012, "wavelength": 0.16, "caustics": 0.4, "speed": 1 }
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class WaterFilter : public PictureEffect {
  public:
    float refraction = 0.012f;  // displacement, of the shorter side
    float wavelength = 0.16f;   // of the shorter side
    float caustics = 0.4f;      // 0..1 brightness of the caustic net

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    // Displacements (24.8) and caustic waves (-128..128) along rows, columns and the two diagonals
    // (indexed by x + y and x - y + height).
    std::vector<int32_t> rowDx_, colDy_, sumDx_, diffDy_;
    std::vector<int16_t> rowLight_, sumLight_, diffLight_;
    int32_t causticGain_ = 0;
};

}  // namespace qelt
