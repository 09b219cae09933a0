#pragma once
// Grass: a meadow of blades grows along the bottom of the picture and sways in gusts of wind that run
// across it, tall front blades over a darker row behind them, the ground in their shade.
//   { "type": "GrassFilter", "height": 0.3, "wind": 0.6, "speed": 1 }
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class GrassFilter : public PictureEffect {
  public:
    float height = 0.3f;  // tallest blade, of the picture's height
    float wind = 0.6f;    // 0..1 strength of the sway

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    struct Blade {
        float x, height, halfWidth, sway;
        float base[3], tip[3];  // straight colours 0..255
    };
    void plant(int width, int height);

    std::vector<Blade> blades_;  // the back row first
    int plantedWidth_ = 0, plantedHeight_ = 0;
    float plantedGrass_ = 0;
    int grassRows_ = 0;
};

}  // namespace qelt
