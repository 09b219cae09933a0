#pragma once
// Metal: the picture embossed into brushed steel, its tones folded into the bands of a chrome
// reflection, with a shine sweeping across it now and then.
//   { "type": "MetalFilter", "relief": 1.6, "sweepSeconds": 2.8, "shine": 0.8, "speed": 1 }
#include <array>
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class MetalFilter : public PictureEffect {
  public:
    float relief = 1.6f;        // emboss depth
    float sweepSeconds = 2.8f;  // one sweep of the shine
    float shine = 0.8f;         // 0..1

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    std::array<int32_t, 512> chrome_{};  // by luma + relief + 128 (0..255; wide, for vector lookups)
    std::vector<uint8_t> sweep_;         // shine by x + y
    int32_t relief_ = 0;                 // x 256
    int step_ = 1;                       // emboss offset in pixels
};

}  // namespace qelt
