#pragma once
// What FirePartical and particalAudio share: the loudness of the song player's latest block of output
// samples (the player on the node tagged "Audio", channel 0), in dB against refValue, never below -160:
//   rmsValue = sqrt(sum of the squares of the first qSamples samples / qSamples)
//   dbValue  = max(20 x log10(rmsValue / refValue), -160)
// and the speed remap of their first system, by exact comparisons in order (a level that is not a whole
// number passes unchanged): 0 -> 1; 1, 2, 3 -> 2; 4, 5, 6 -> 3; 7, 8, 9 -> 7; 10 to 15 -> 10.
#include <vector>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/ParticleSystem.h"
#include "visuals/SpectrumReadout.h"

namespace qelt {

class LoudnessReactor : public Component {
  public:
    int qSamples = 1024;  // read at the start step to size `samples`, and every frame as the count
    float refValue = 0.1f;
    float rmsValue = 0;
    float dbValue = 0;
    std::vector<float> samples;
    Ref<ParticleSystem> Ps;

    void onStart() override;
    // Measures the tagged player's latest block into rmsValue and dbValue. Throws MissingReference
    // without such a player.
    void GetVolume();

    static float remapSpeed(float speed);

    template <class T>
    static void describe(TypeBuilder<T>& t) {
        t.template field<int>("qSamples", &T::qSamples);
        t.template field<float>("refValue", &T::refValue);
        t.template field<float>("rmsValue", &T::rmsValue);
        t.template field<float>("dbValue", &T::dbValue);
        t.template field<Ref<ParticleSystem>>("Ps", &T::Ps);
    }

  private:
    SpectrumReadout readout_;
};

}  // namespace qelt
