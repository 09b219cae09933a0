#include "visuals/SpectrumReadout.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace qelt {

std::span<float> SpectrumReadout::buffer(int count) {
    if (count < 1) return {};
    if (buffer_.size() != size_t(count)) buffer_.assign(size_t(count), 0.0f);
    return {buffer_.data(), buffer_.size()};
}

std::span<const float> SpectrumReadout::audible(int bins, FftWindow window) {
    if (bins >= 1 && !SpectrumAnalyzer::validBins(bins) && !refusalLogged_) {
        refusalLogged_ = true;
        Log::warning("spectrum of " + std::to_string(bins) +
                     " bins refused: the count must be a power of two from 1 to 8192");
    }
    return SharedReadouts::audible(bins, window);
}

AudioSource& SpectrumReadout::taggedSource() {
    if (!tagged_) {
        Node* n = Engine::instance().findWithTag("Audio");
        tagged_ = n ? n->getComponent<AudioSource>() : nullptr;
        if (!tagged_) throw MissingReference("no audio player on a node tagged \"Audio\"");
    }
    return *tagged_;
}

std::span<const float> SpectrumReadout::taggedPlayer(int bins) {
    return SharedReadouts::voice(taggedSource().voice(), bins, FftWindow::Rectangular);
}

std::span<const float> SpectrumReadout::taggedPlayerSamples(int count) {
    AudioSource& source = taggedSource();
    std::span<float> out = buffer(count);
    if (!out.empty() && !AudioEngine::instance().voiceOutput(source.voice(), out.data(), count, 0))
        std::fill(out.begin(), out.end(), 0.0f);
    return out;
}

}  // namespace qelt
