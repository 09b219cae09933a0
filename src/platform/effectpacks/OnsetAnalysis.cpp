#include "platform/effectpacks/OnsetAnalysis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace qelt {
namespace {

constexpr const char* kNames[kBeatKinds] = {"energy", "kick", "snare", "hihat"};
constexpr double kBinHz = double(OnsetAnalysis::kSampleRate) / OnsetAnalysis::kWindow;
// Mean power per bin below which a band counts as silent (-100 dB).
constexpr float kFloorPower = 1e-10f;
// Before it has heard a peak, a band judges levels against a moderately loud one.
constexpr float kStartPeakDb = -50;
// How fast the recent peak falls, per hop.
constexpr float kPeakFallDbPerHop = 4.0f * OnsetAnalysis::kHop / OnsetAnalysis::kSampleRate;

int bin(double hz) {
    return int(std::lround(hz / kBinHz));
}

}  // namespace

const char* beatKindName(BeatKind kind) {
    return kNames[int(kind)];
}

std::optional<BeatKind> beatKindFromName(std::string_view name) {
    // Any letter case, as the effect names on the command line: "Kick" is what a user types.
    auto sameLetters = [name](std::string_view kindName) {
        return std::equal(name.begin(), name.end(), kindName.begin(), kindName.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    for (int k = 0; k < kBeatKinds; ++k)
        if (sameLetters(kNames[k])) return BeatKind(k);
    return std::nullopt;
}

OnsetAnalysis::OnsetAnalysis()
    : window_(kWindow),
      history_(kWindow),
      block_(kWindow),
      magnitudes_(kWindow / 2),
      bands_{{{BeatKind::Energy, 1, kWindow / 2 - 1, 7.5f, 6.0f, 0.10},
              {BeatKind::Kick, bin(23.4), bin(140.6), 10.0f, 6.0f, 0.10},
              {BeatKind::Snare, bin(1500), bin(6000), 6.0f, 5.0f, 0.10},
              {BeatKind::HiHat, bin(9000), bin(20000), 6.0f, 22.0f, 0.06}}} {
    for (int i = 0; i < kWindow; ++i)
        window_[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
    reset();
}

void OnsetAnalysis::reset(uint64_t startSample) {
    std::fill(history_.begin(), history_.end(), 0.0f);
    for (Band& b : bands_) {
        b.levels.fill(-100.0f);
        b.peakDb = kStartPeakDb;
        b.lastOnset = -1e9;
        b.waited = -1;
    }
    pending_ = 0;
    sample_ = startSample;
    hops_ = 0;
}

void OnsetAnalysis::feed(const float* mono, int count, std::vector<Onset>& found) {
    while (count > 0) {
        const int n = std::min(count, kHop - pending_);
        std::move(history_.begin() + n, history_.end(), history_.begin());
        std::copy(mono, mono + n, history_.end() - n);
        mono += n;
        count -= n;
        pending_ += n;
        sample_ += uint64_t(n);
        if (pending_ == kHop) {
            pending_ = 0;
            analyseHop(found);
        }
    }
}

void OnsetAnalysis::analyseHop(std::vector<Onset>& found) {
    ++hops_;
    for (int i = 0; i < kWindow; ++i) block_[i] = history_[i] * window_[i];
    // Hann's sum is kWindow / 2: a full-scale sine at a bin centre reads 1.
    analyzer_.analyzeBlock(block_.data(), kWindow / 2, 4.0f / kWindow, magnitudes_.data());
    const double now = double(sample_) / kSampleRate;
    // The window holds kWindow samples of history before it is filled; no onsets until then.
    const bool warm = hops_ * kHop >= uint64_t(kWindow);
    for (Band& b : bands_) {
        double power = 0;
        for (int k = b.firstBin; k <= b.lastBin; ++k) power += double(magnitudes_[k]) * magnitudes_[k];
        const float level =
            10.0f * std::log10(std::max(float(power / (b.lastBin - b.firstBin + 1)), kFloorPower));
        std::move(b.levels.begin() + 1, b.levels.end(), b.levels.begin());
        b.levels.back() = level;
        const float peakBefore = b.peakDb - kPeakFallDbPerHop;
        b.peakDb = std::max(level, peakBefore);
        if (b.waited < 0) {
            const float lowest = *std::min_element(b.levels.end() - 1 - kRiseHops, b.levels.end() - 1);
            if (!warm || level - lowest < b.riseDb || now - b.lastOnset < b.refractory) continue;
            // The sound began in the hop after the last one the rise climbed from.
            int start = kLevelHops - 1;
            while (start > 0 && b.levels[size_t(start - 1)] < b.levels[size_t(start)]) --start;
            const int hopsBack = kLevelHops - 1 - start - 1;
            b.riseOnset = now - double(hopsBack * kHop + kHop / 2) / kSampleRate;
            b.risePeakDb = peakBefore;
            b.waited = 0;
        } else {
            ++b.waited;
        }
        if (level >= b.risePeakDb - b.ofPeakDb) {
            b.waited = -1;
            b.lastOnset = now;
            found.push_back({b.riseOnset, b.kind});
        } else if (b.waited >= kConfirmHops) {
            b.waited = -1;
        }
    }
}

}  // namespace qelt
