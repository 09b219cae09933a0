#pragma once
// Sets the speed of Ps, Ps2, Ps3 and Ps4 to 100 x bin 5 every frame.
#include <array>

#include "visuals/ParticleReactor.h"

namespace qelt {

class DotFirepartical : public ParticleReactor {
  public:
    static constexpr std::array<float, 4> kFactors{100, 100, 100, 100};

  protected:
    std::span<const float> factors() const override { return kFactors; }
};

}  // namespace qelt
