#pragma once
// Magnitude spectra of the recent output: N bins (a power of two, 1 to 8192) from the last 2N
// samples of one channel, bin k = |X_k| * 2 / sum(window), so a full-scale sine at a bin centre
// reads 1.0. FFTW plans and buffers are made once per N and reused.
#include <array>
#include <memory>
#include <mutex>

#include "platform/audio/SampleRing.h"

namespace qelt {

enum class FftWindow { Rectangular, BlackmanHarris };

class SpectrumAnalyzer {
  public:
    static constexpr int kMinBins = 1;
    static constexpr int kMaxBins = 8192;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // True for a power of two from 1 to 8192.
    static bool validBins(int bins);

    // Writes `bins` magnitudes of `channel` of `ring` into `out`. With an invalid count or channel
    // it writes zeros (when bins > 0) and returns false. Safe from any thread.
    bool analyze(const SampleRing& ring, int channel, int bins, FftWindow window, float* out);

    // Writes `bins` magnitudes |X_k| x `scale` of 2 x `bins` samples the caller has already windowed
    // (for analyses of their own blocks). False, with zeros, for a count the analyzer refuses.
    bool analyzeBlock(const float* samples, int bins, float scale, float* out);

  private:
    struct Plan;
    Plan& plan(int bins);
    // Runs the plan on its filled input; the caller holds the plan's lock.
    static void transform(Plan& p, float scale, float* out);
    std::mutex cacheMutex_;
    std::array<std::unique_ptr<Plan>, 14> plans_;  // one per power of two, 1 to 8192
};

}  // namespace qelt
