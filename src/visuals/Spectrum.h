#pragma once
// Band spheres: fifteen times a second the song player's spectrum (the player on the node tagged
// "Audio", numOfSamples bins, a power of two) is grouped into B = log2(numOfSamples) + 1 octave bands
// (band m: bins 2^m - 1 to 2^(m+1) - 2) and sphere m is raised to 32 x the loudest bin its band had at
// the check before (one check behind). Band 0 (bin 0) is gathered but never shown. The cyan spheres
// stand one unit apart from x = 0 on the stage of this node (see EffectStage.h), under its parent.
//   { "type": "Spectrum", "numOfSamples": 8192 }
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Spectrum : public Component {
  public:
    static constexpr float kCheckPeriod = 0.06666667f;

    int numOfSamples = 8192;
    Ref<AudioSource> aSource;
    std::vector<float> freqData;
    std::vector<float> band;
    std::vector<Ref<Node>> g;

    void onStart() override;
    // One check: refill freqData, raise the spheres, gather the bands.
    void check();
};

}  // namespace qelt
