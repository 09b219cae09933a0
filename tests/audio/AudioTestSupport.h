#pragma once
// Fixtures for the audio tests: synthesized tones, and files made from them by ffmpeg.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "support/FixtureFiles.h"

namespace qelt::test {

constexpr int kRate = 48000;

// Frequency at the centre of bin `k` of an N-bin spectrum.
inline double binCentre(double k, int bins) {
    return k * kRate / (2.0 * bins);
}

// `frames` stereo frames of a sine of `amplitude` at `hz`.
std::vector<float> sine(double hz, float amplitude, int frames);

// A clip of a sine.
std::shared_ptr<AudioClip> sineClip(double hz, float amplitude, int frames);

// Mixes enough silence that every ring holds only what follows.
void flushEngine();

// A folder for this test binary's files (created).
std::string tempDir();

// Spectrum of everything audible, N bins, channel 0.
std::vector<float> audibleSpectrum(int bins, FftWindow window = FftWindow::Rectangular, int channel = 0);

}  // namespace qelt::test
