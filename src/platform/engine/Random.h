#pragma once
// The one shared random generator. Seedable so that fixed-step runs are repeatable.
#include <cstdint>

namespace qelt {

class Random {
  public:
    static void seed(uint32_t seed);
    // Uniform in [0, 1].
    static float value();
    // Uniform float in [min, max].
    static float range(float min, float max);
    // Uniform integer in [min, max) (max exclusive, as game engines do for integers).
    static int rangeInt(int min, int max);
};

}  // namespace qelt
