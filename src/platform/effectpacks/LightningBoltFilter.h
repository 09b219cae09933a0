#pragma once
// Lightning: a stormy, darkened picture struck again and again by forked bolts from its top edge; each
// strike flickers, lights the whole picture for an instant and fades. Every strike has a bolt of its own.
//   { "type": "LightningBoltFilter", "interval": 1.6, "boltColor": "#c8e6ff", "speed": 1 }
#include <cstdint>
#include <memory>

#include "platform/effectpacks/PictureEffect.h"
#include "platform/engine/Math.h"

namespace qelt {

class LightningBoltFilter : public PictureEffect {
  public:
    float interval = 1.6f;  // seconds between strikes
    Color boltColor{0.78f, 0.9f, 1.0f, 1};

    LightningBoltFilter();
    ~LightningBoltFilter() override;

    void beginPass(int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    struct Mask;
    std::unique_ptr<Mask> mask_;  // the current strike's bolt, 8-bit coverage with its glow
    uint32_t glow_ = 0;           // bolt brightness now, x 256
    uint32_t flash_ = 0;          // whole-picture flash now, x 256
    uint32_t colour_[3] = {};
};

}  // namespace qelt
