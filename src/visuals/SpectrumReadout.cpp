/*
 * Gives components their spectra and samples, scaled by the beat gain. Spectrum reads pass through
 * heard, while sample reads are scaled in the caller's buffer. The tagged player is looked up once
 * and kept.
 */
#include "visuals/SpectrumReadout.h"

#include <algorithm>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/effectpacks/EffectTuning.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"

namespace qelt {

Color spectrumColour(float m) {
    // Two separate draws; as m nears 1, both ranges shrink towards 1.
    float hue = Random::range(m, 1);
    float saturation = Random::range(m, 1);
    return Color::fromHsv(hue, saturation, 1, 1);
}

std::span<const float> SpectrumReadout::heard(std::span<const float> spectrum) {
    const float gain = EffectTuning::beatGain();
    // At gain 1 the shared spectrum itself is returned without a copy. Otherwise the scaled values
    // go into scaled_, because other components read the shared one.
    if (gain == 1 || spectrum.empty()) return spectrum;
    scaled_.resize(spectrum.size());
    std::transform(spectrum.begin(), spectrum.end(), scaled_.begin(), [gain](float m) { return m * gain; });
    return {scaled_.data(), scaled_.size()};
}

std::span<const float> SpectrumReadout::audible(int bins, FftWindow window) {
    // The flag is never reset, so a bad count asked for every frame logs once; counts below 1 are
    // not logged.
    if (bins >= 1 && !SpectrumAnalyzer::validBins(bins) && !refusalLogged_) {
        refusalLogged_ = true;
        Log::warning("spectrum of " + std::to_string(bins) +
                     " bins refused: the count must be a power of two from 1 to 8192");
    }
    return heard(SharedReadouts::audible(bins, window));
}

AudioSource& SpectrumReadout::taggedSource() {
    // A failed lookup is not remembered, so the next call searches again.
    if (!tagged_) {
        Node* n = Engine::instance().findWithTag("Audio");
        tagged_ = n ? n->getComponent<AudioSource>() : nullptr;
        if (!tagged_) throw MissingReference("no audio player on a node tagged \"Audio\"");
    }
    return *tagged_;
}

std::span<const float> SpectrumReadout::taggedPlayer(int bins) {
    return heard(SharedReadouts::voice(taggedSource().voice(), bins, FftWindow::Rectangular));
}

void SpectrumReadout::taggedPlayerSamples(std::span<float> out) {
    AudioSource& source = taggedSource();
    // When the voice gives no output, the buffer is zeroed so that old samples are not measured
    // again.
    if (!out.empty() && !AudioEngine::instance().voiceOutput(source.voice(), out.data(), int(out.size()), 0))
        std::fill(out.begin(), out.end(), 0.0f);
    if (const float gain = EffectTuning::beatGain(); gain != 1)
        for (float& s : out) s *= gain;
}

}  // namespace qelt
