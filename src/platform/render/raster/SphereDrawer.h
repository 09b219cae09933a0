#pragma once
// Inside render/ only: a sphere seen in perspective, drawn as a disk of its projected size lit from the
// upper left, its colour in the shading stops (no tinted copy of a ball picture).
#include <vector>

#include "platform/render/raster/RasterFrame.h"

namespace qelt {

class SphereDrawer : public ItemDrawer {
  public:
    void prepare(const DrawItem& item, Prepared& p, RasterFrame& frame) override;
    void draw(cairo_t* cr, Band& band, const Prepared& p, const RasterFrame& frame) override;
    bool drawsInDevice() const override { return true; }
    void beginFrame() override { shading_.clear(); }

  private:
    std::vector<PatternPtr> shading_;  // one per sphere this frame; the bands only read them
};

}  // namespace qelt
