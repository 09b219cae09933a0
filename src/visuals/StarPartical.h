#pragma once
// Sets the speed of Ps to 50 x bin 5 and of Ps2 to 100 x bin 5 every frame.
#include <array>

#include "visuals/ParticleReactor.h"

namespace qelt {

class StarPartical : public ParticleReactor {
  public:
    static constexpr std::array<float, 2> kFactors{50, 100};

  protected:
    std::span<const float> factors() const override { return kFactors; }
};

}  // namespace qelt
