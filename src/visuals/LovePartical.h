#pragma once
// Sets the speed of Ps, Ps2 and Ps3 to 100 x bin 5 every frame.
#include <array>

#include "visuals/ParticleReactor.h"

namespace qelt {

class LovePartical : public ParticleReactor {
  public:
    static constexpr std::array<float, 3> kFactors{100, 100, 100};

  protected:
    std::span<const float> factors() const override { return kFactors; }
};

}  // namespace qelt
