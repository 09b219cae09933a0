#pragma once
// Ghost: a pale, cold, washed-out picture haunted by two faint copies of itself that drift around it,
// flickering softly, darker towards the edges.
//   { "type": "GhostFilter", "drift": 0.035, "echo": 0.45, "speed": 1 }
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class GhostFilter : public PictureEffect {
  public:
    float drift = 0.035f;  // how far the copies wander, of the shorter side
    float echo = 0.45f;    // 0..1 strength of the copies

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    int dx1_ = 0, dy1_ = 0, dx2_ = 0, dy2_ = 0;
    uint32_t w0_ = 256, w1_ = 0, w2_ = 0;        // weights x 256 of the picture and its two copies
    std::vector<uint16_t> rowShade_, colShade_;  // vignette x 256 (with the flicker folded into rows)
};

}  // namespace qelt
