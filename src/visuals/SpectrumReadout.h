#pragma once
// The sampling convention of the audio-reactive components: each component owns one readout and asks
// it once per frame for what it analyses. Spectra are the frame's shared read-outs (one FFT per frame
// for every component asking for the same one); samples are copied into the caller's own buffer, so
// steady frames allocate nothing.
//   audible(VisualizerSimples)         everything audible, output channel 0, rectangular window
//   audible(64, BlackmanHarris)        the same mix through a Blackman-Harris window
//   taggedPlayer(8192)                 the player on the node tagged "Audio", channel 0
//   taggedPlayerSamples(samples)       that player's last output samples, channel 0, oldest first
// Magnitudes are linear (bin k = |X_k| x 2 / sum(window)); music reads about 0.001 to 0.2. Every
// read is scaled by the editor's Beat control (EffectTuning::beatGain, 1 as designed), so the
// components answer the music more or less strongly with their own arithmetic unchanged.
#include <span>
#include <vector>

#include "platform/audio/SharedReadouts.h"
#include "platform/engine/Ref.h"

namespace qelt {

class AudioSource;
struct Color;

// The random colour rule: hue and saturation each uniform in [m, 1] from the shared random generator,
// value 1, alpha 1.
Color spectrumColour(float m);

class SpectrumReadout {
  public:
    // `bins` magnitudes of the listener's mix, valid until this readout's next read in this frame;
    // empty for a count below 1. A count
    // that is not a power of two from 1 to 8192 reads zeros, and this readout's first such read says
    // so in the log.
    std::span<const float> audible(int bins, FftWindow window = FftWindow::Rectangular);
    // `bins` magnitudes of the tagged player alone, valid as audible()'s. Throws MissingReference
    // without such a player.
    std::span<const float> taggedPlayer(int bins);
    // Fills `out` with the tagged player's last out.size() output samples (up to 16384), oldest first;
    // zeros when it has none. Throws MissingReference without such a player.
    void taggedPlayerSamples(std::span<float> out);

    // The player on the first active node tagged "Audio" (looked up again only once it is gone).
    AudioSource& taggedSource();

  private:
    std::span<const float> heard(std::span<const float> spectrum);
    std::vector<float> scaled_;
    Ref<AudioSource> tagged_;
    bool refusalLogged_ = false;
};

}  // namespace qelt
