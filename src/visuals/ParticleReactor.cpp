/*
 * Scales one spectrum bin into particle speeds, resolving the references in one pass and writing
 * in a second.
 */
#include "visuals/ParticleReactor.h"

namespace qelt {

void ParticleReactor::onFrame() {
    std::span<const float> bins = readout_.audible(VisualizerSimples);
    if (bins.size() < 6) return;
    const std::span<const float> f = factors();
    // Four slots, so factors() may return at most four values.
    const std::array<Ref<ParticleSystem>*, 4> refs{&Ps, &Ps2, &Ps3, &Ps4};
    std::array<ParticleSystem*, 4> systems{};
    for (size_t i = 0; i < f.size(); ++i) systems[i] = &**refs[i];
    const float m = bins[5];
    for (size_t i = 0; i < f.size(); ++i) systems[i]->main.simulationSpeed = m * f[i];
}

}  // namespace qelt
