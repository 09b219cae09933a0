#pragma once
// Drum onsets from a stream of samples at 48 000 Hz, as they arrive: every 256 samples (5.3 ms) a
// Hann-windowed 2048-sample spectrum gives the mean power of four bands, in dB:
//   energy   the whole spectrum          kick    23-141 Hz
//   snare    1.5-6 kHz                   hihat   9-20 kHz
// A band reports an onset when its level has risen by at least its rise threshold over the last
// 21 ms, its refractory time since the last onset is over, and by the next hop its level comes
// within reach of the band's recent peak (a peak that falls 4 dB a second, so the threshold follows
// the music's loudness; quieter rises, such as bass notes under a kick, are not onsets of that band).
// The onset's time is where the rise began (within a few ms). An onset is reported once the audio
// runs about 15 to 30 ms past it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/audio/SpectrumAnalyzer.h"

namespace qelt {

enum class BeatKind { Energy, Kick, Snare, HiHat };
inline constexpr int kBeatKinds = 4;

// "energy", "kick", "snare", "hihat".
const char* beatKindName(BeatKind kind);
std::optional<BeatKind> beatKindFromName(std::string_view name);

struct Onset {
    double seconds;  // stream time: samples fed (plus the start) / 48 000
    BeatKind kind;
};

class OnsetAnalysis {
  public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kHop = 256;
    static constexpr int kWindow = 2048;

    OnsetAnalysis();
    // Forgets what it heard; the next sample fed is stream sample `startSample`.
    void reset(uint64_t startSample = 0);
    // Feeds `count` mono samples and appends the onsets they complete to `found`, hop by hop (within
    // a hop, in the order of BeatKind).
    void feed(const float* mono, int count, std::vector<Onset>& found);

  private:
    static constexpr int kRiseHops = 4;     // the rise is measured over this many hops (21 ms)
    static constexpr int kConfirmHops = 1;  // how long a rise may take to reach the peak's reach
    static constexpr int kLevelHops = 12;   // levels kept, to find where a rise began (64 ms)
    struct Band {
        BeatKind kind;
        int firstBin, lastBin;
        float riseDb;    // least rise over kRiseHops
        float ofPeakDb;  // the level may be at most this far below the recent peak
        double refractory;
        std::array<float, kLevelHops> levels{};  // dB, newest last
        float peakDb = 0;
        double lastOnset = -1e9;
        // A rise waiting for its level to reach the peak: hops waited (-1: none), its time, the peak
        // it must reach.
        int waited = -1;
        double riseOnset = 0;
        float risePeakDb = 0;
    };
    void analyseHop(std::vector<Onset>& found);

    SpectrumAnalyzer analyzer_;
    std::vector<float> window_;
    std::vector<float> history_;  // the last kWindow samples, oldest first
    std::vector<float> block_;
    std::vector<float> magnitudes_;
    std::array<Band, kBeatKinds> bands_;
    int pending_ = 0;  // samples since the last hop
    uint64_t sample_ = 0;
    uint64_t hops_ = 0;
};

}  // namespace qelt
