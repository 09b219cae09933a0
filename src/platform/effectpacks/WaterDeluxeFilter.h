#pragma once
// Water, the richer variant: rings of ripples spread from three drifting drops over a gently swelling
// surface, their crests catching the light, under a deep teal tint lit from above.
//   { "type": "WaterDeluxeFilter", "refraction": 0.014, "wavelength": 0.075, "highlights": 0.8, "speed": 1 }
#include <array>
#include <cstdint>
#include <vector>

#include "platform/effectpacks/PictureEffect.h"

namespace qelt {

class WaterDeluxeFilter : public PictureEffect {
  public:
    float refraction = 0.014f;  // displacement, of the shorter side
    float wavelength = 0.075f;  // ring spacing, of the shorter side
    float highlights = 0.8f;    // 0..1

    static constexpr int kDrops = 3;

    void beginPass(int width, int height) override;
    bool preparesRows() const override { return true; }
    void prepareRows(int y0, int y1, int width, int height) override;
    void filterRows(const FilterPass& pass, int y0, int y1) const override;

  private:
    // filterRows' work, built for each kind of CPU (QELT_PIXEL_KERNEL).
    void rows(const FilterPass& pass, int y0, int y1) const;
    // By squared distance / 2^shift: a ring's displacement per pixel of offset (sine and cosine parts,
    // already divided by the distance) and its light (sine and cosine parts).
    struct Ring {
        float ds, dc, ls, lc;
    };
    std::vector<Ring> rings_;
    int shift_ = 0;
    int builtWidth_ = 0, builtHeight_ = 0;
    float builtWavelength_ = 0;
    struct Drop {
        float x, y, c, s;
    };
    std::array<Drop, kDrops> drops_{};
    std::vector<uint16_t> rowLight_;  // light from above, x 256
    // Every kGrid pixels across and down: the displacement (fixed point) and the crest's light.
    static constexpr int kGrid = 8;
    struct Cell {
        float dx, dy, lift;
    };
    std::vector<Cell> grid_;
    int gridWidth_ = 0;
    float lightGain_ = 0;
    float amp_ = 0;  // displacement per unit of wave, fixed point
};

}  // namespace qelt
