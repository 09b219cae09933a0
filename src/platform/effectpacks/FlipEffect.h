#pragma once
// Mirrors the picture: left for right (horizontal) and/or top for bottom (vertical).
//   { "type": "FlipEffect", "horizontal": true, "vertical": false }
#include "platform/engine/Component.h"
#include "platform/render/PixelFilter.h"

namespace qelt {

class FlipEffect : public Component, public PixelFilter {
  public:
    bool horizontal = true;
    bool vertical = false;

    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
};

}  // namespace qelt
