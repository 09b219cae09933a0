#pragma once
// A colour gradient laid over the picture (overlay blend): three colours in a loop that slowly turns and
// drifts across it.
//   { "type": "GradientEffect", "color1": "#ff2e88", "color2": "#ffb000", "color3": "#00c8ff",
//     "angle": 35, "turnSpeed": 10, "drift": 0.07, "intensity": 0.75, "speed": 1 }
#include <array>
#include <cstdint>

#include "platform/effectpacks/PictureEffect.h"
#include "platform/engine/Math.h"

namespace qelt {

class GradientEffect : public PictureEffect {
  public:
    Color color1{1.0f, 0.18f, 0.53f, 1};
    Color color2{1.0f, 0.69f, 0.0f, 1};
    Color color3{0.0f, 0.78f, 1.0f, 1};
    float angle = 35;         // degrees, direction the colours change along
    float turnSpeed = 10;     // degrees per second
    float drift = 0.07f;      // gradient lengths per second
    float intensity = 0.75f;  // 0..1

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    std::array<uint32_t, 256> ramp_{};  // straight colours, the loop c1 -> c2 -> c3 -> c1
    uint32_t origin_ = 0;               // 16.16 ramp index at the top-left pixel
    int32_t stepX_ = 0, stepY_ = 0;
    uint32_t mix_ = 0;
};

}  // namespace qelt
