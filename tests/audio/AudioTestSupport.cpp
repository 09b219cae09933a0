/*
 * Makes the tones and shared read-outs for the audio tests. Because the tests share one engine
 * instance, sound from an earlier test stays in its history until flushEngine() has pushed it out.
 */
#include "AudioTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace qelt::test {

std::vector<float> sine(double hz, float amplitude, int frames) {
    std::vector<float> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        float v = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / kRate));
        // Both channels get the same value, so a test may read either one.
        s[2 * i] = s[2 * i + 1] = v;
    }
    return s;
}

std::shared_ptr<AudioClip> sineClip(double hz, float amplitude, int frames) {
    return AudioClip::fromSamples("sine", sine(hz, amplitude, frames), 2);
}

void flushEngine() {
    AudioEngine::instance().advance(2 * AudioEngine::kHistoryFrames);
}

std::string tempDir() {
    std::string dir = std::string(QELT_TEST_TMP) + "/audio";
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<float> audibleSpectrum(int bins, FftWindow window, int channel) {
    std::vector<float> out(bins);
    // The result is dropped, so a refused request comes back as zeros.
    AudioEngine::instance().spectrum(out.data(), bins, channel, window);
    return out;
}

}  // namespace qelt::test
