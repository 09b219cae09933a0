#pragma once
// What the spectrum-driven particle reactors share: each frame, bin 5 (m) of the audible spectrum sets
// the simulation speed of each of the member's particle systems to m x that system's factor, so the
// particles rush when the band is loud and stand still in silence. No smoothing, no limits, no frame
// time. All systems are looked up before any speed is written: with one missing, none changes that
// frame (the engine logs the missing reference). With fewer than 6 bins nothing is written.
// A member names its factors, one per system in the order Ps, Ps2, Ps3, Ps4:
//   class Babybubble : public ParticleReactor {
//     public: static constexpr std::array<float, 2> kFactors{100, 100}; ... factors() returns kFactors };
#include <array>
#include <span>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/ParticleSystem.h"
#include "visuals/SpectrumReadout.h"

namespace qelt {

class ParticleReactor : public Component {
  public:
    int VisualizerSimples = 64;
    Ref<ParticleSystem> Ps, Ps2, Ps3, Ps4;

    void onFrame() override;

    // Registers VisualizerSimples and the member's systems (as many as it has factors), in order.
    template <class T>
    static void describe(TypeBuilder<T>& t) {
        t.template field<int>("VisualizerSimples", &T::VisualizerSimples);
        constexpr const char* names[] = {"Ps", "Ps2", "Ps3", "Ps4"};
        constexpr Ref<ParticleSystem> ParticleReactor::*refs[] = {&T::Ps, &T::Ps2, &T::Ps3, &T::Ps4};
        for (size_t i = 0; i < T::kFactors.size(); ++i)
            t.template field<Ref<ParticleSystem>>(names[i], refs[i]);
    }

  protected:
    // The speed per unit of m of each system, Ps first.
    virtual std::span<const float> factors() const = 0;

  private:
    SpectrumReadout readout_;
};

}  // namespace qelt
