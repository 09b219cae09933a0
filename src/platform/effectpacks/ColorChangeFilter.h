#pragma once
// Colour change: the picture's hues turn round the colour wheel, a little ahead on one side than on
// the other, so a band of shifting colour sweeps across it. Luminance is kept.
//   { "type": "ColorChangeFilter", "cycleSeconds": 6, "spread": 0.3, "saturation": 1.2, "speed": 1 }
#include <array>
#include <cstdint>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class ColorChangeFilter : public PictureEffect {
  public:
    float cycleSeconds = 6;  // one turn of the wheel
    float spread = 0.3f;     // turns between the picture's bottom-left and top-right corners
    float saturation = 1.2f;

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    // Hue-turn-and-saturate matrices (x 256) for 256 angles.
    std::array<std::array<int, 9>, 256> turns_{};
    uint32_t phase_ = 0;  // 16.16 turn index at the top-left pixel
    int32_t stepX_ = 0, stepY_ = 0;
};

}  // namespace qelt
