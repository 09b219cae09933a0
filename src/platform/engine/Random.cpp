/*
 * Draws numbers from one shared Mersenne Twister with a fixed starting seed, so even an unseeded
 * run repeats its sequence.
 */
#include "platform/engine/Random.h"

#include <random>

namespace qelt {
namespace {
std::mt19937& generator() {
    static std::mt19937 g(12345u);
    return g;
}
}  // namespace

void Random::seed(uint32_t seed) {
    generator().seed(seed);
}

float Random::value() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator());
}

float Random::range(float min, float max) {
    if (max < min) std::swap(min, max);
    return min + (max - min) * value();
}

int Random::rangeInt(int min, int max) {
    // An empty or reversed range returns min without advancing the generator.
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(generator());
}

}  // namespace qelt
