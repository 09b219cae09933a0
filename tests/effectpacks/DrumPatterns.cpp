/*
 * Synthesizes drum songs whose onset times are known exactly, and scores found onsets against such
 * a list. A pattern is walked in sixteenth steps: each hit is added to a shared stereo mix and its
 * time noted as truth, with bass under it and noise over the whole length at the end. The demo
 * song enters from generated files instead. Either way the stereo is folded to mono, run through a
 * new analysis, and the result paired with the truth one kind at a time.
 */
#include "DrumPatterns.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

#include "platform/audio/AudioClip.h"

namespace qelt::test {
namespace {

constexpr int kRate = 48000;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Voices sum here unclamped, and clipping happens only on export. Uniform and Gaussian draws share
// one generator, so the order of calls decides the samples: adding a snare hit changes all noise
// drawn after it.
class Mix {
  public:
    explicit Mix(int frames, uint32_t seed) : left_(size_t(frames)), right_(size_t(frames)), rng_(seed) {}
    void add(int frame, float l, float r) {
        if (frame < 0 || frame >= int(left_.size())) return;
        left_[size_t(frame)] += l;
        right_[size_t(frame)] += r;
    }
    float noise() { return dist_(rng_); }
    float gauss() { return gauss_(rng_); }
    std::vector<float> interleaved() const {
        std::vector<float> out(left_.size() * 2);
        for (size_t i = 0; i < left_.size(); ++i) {
            out[2 * i] = std::clamp(left_[i], -1.0f, 1.0f);
            out[2 * i + 1] = std::clamp(right_[i], -1.0f, 1.0f);
        }
        return out;
    }
    int frames() const { return int(left_.size()); }

  private:
    std::vector<float> left_, right_;
    std::minstd_rand rng_;
    std::uniform_real_distribution<float> dist_{-1.0f, 1.0f};
    std::normal_distribution<float> gauss_{0.0f, 1.0f};
};

// A kick with a beater click (a short blip near 3 kHz) and a pitch drop, unlike the demo song's
// pure sweep.
void kick(Mix& m, double t, float level) {
    const int start = int(t * kRate);
    double phase = 0;
    for (int i = 0; i < int(0.35 * kRate); ++i) {
        double s = double(i) / kRate;
        // The phase is accumulated because the pitch moves, from 135 Hz at the start to about 78
        // Hz after 40 ms, settling towards 45 Hz.
        phase += kTwoPi * (45.0 + 90.0 * std::exp(-s / 0.04)) / kRate;
        float click = float(0.06 * std::sin(kTwoPi * 3000 * s) * std::exp(-s / 0.002));
        float v = level * (float(std::sin(phase) * std::exp(-s / 0.15)) + click);
        m.add(start + i, v, v);
    }
}

// Band-limited noise and a body tone.
void snare(Mix& m, double t, float level) {
    const int start = int(t * kRate);
    float lp = 0, prev = 0;
    for (int i = 0; i < int(0.22 * kRate); ++i) {
        double s = double(i) / kRate;
        float n = m.noise();
        lp += 0.5f * (n - lp);   // gentle top cut
        float band = lp - prev;  // and bottom cut
        prev = lp;
        float v = level * float(0.9 * band * std::exp(-s / 0.07) +
                                0.35 * std::sin(kTwoPi * 210 * s) * std::exp(-s / 0.05));
        m.add(start + i, v, v * 0.9f);
    }
}

void hat(Mix& m, double t, float level) {
    const int start = int(t * kRate);
    float x1 = 0;
    for (int i = 0; i < int(0.06 * kRate); ++i) {
        double s = double(i) / kRate;
        float n = m.noise();
        float high = n - x1;  // first difference: the top of the spectrum
        x1 = n;
        float v = level * high * float(std::exp(-s / 0.015));
        m.add(start + i, v * 0.9f, v);
    }
}

// A saw-ish bass on eighths, a note every eighth with its own attack.
void bass(Mix& m, double t, double length, double hz) {
    const int start = int(t * kRate);
    for (int i = 0; i < int(length * kRate); ++i) {
        double s = double(i) / kRate;
        // A 4 ms attack, a decay, and a linear release over the last 10 ms that reaches zero at
        // the note's end, so the cut makes no click that the truth doesn't list.
        double env = std::min(1.0, s / 0.004) * std::exp(-s / 0.25) * std::min(1.0, (length - s) / 0.01);
        double v = 0;
        for (int h = 1; h <= 4; ++h) v += std::sin(kTwoPi * hz * h * s) / h;
        m.add(start + i, float(0.25 * env * v), float(0.25 * env * v));
    }
}

}  // namespace

Song synthesize(const Pattern& p) {
    // At 100 bpm a sixteenth lasts 0.15 s, so 8 bars take 19.2 s, plus half a second before the
    // first step and half after the last.
    const double sixteenth = 60.0 / p.bpm / 4;
    const int steps = 16 * p.bars;
    const double seconds = steps * sixteenth + 1.0;
    Mix m(int(seconds * kRate), p.seed);
    Song song;
    const double roots[4] = {110.0, 130.81, 98.0, 146.83};
    for (int step = 0; step < steps; ++step) {
        const double t = 0.5 + step * sixteenth;
        // Each drum string is indexed from 0 to 15, so it must hold at least 16 characters.
        const size_t at = size_t(step % 16);
        if (p.kick[at] == 'x') {
            kick(m, t, 0.8f);
            song.truth.push_back({t, BeatKind::Kick});
        }
        if (p.snare[at] == 'x') {
            snare(m, t, 0.5f);
            song.truth.push_back({t, BeatKind::Snare});
        }
        if (p.hihat[at] == 'x') {
            // Accents on the beat, as a drummer plays them.
            hat(m, t, at % 4 == 0 ? 0.09f : 0.06f);
            song.truth.push_back({t, BeatKind::HiHat});
        }
        // An eighth note on every even step. The root changes each bar and repeats after four; the
        // last eighth of each half bar is a fifth up, 110 Hz becoming 165.
        if (step % 2 == 0) bass(m, t, 2 * sixteenth, roots[(step / 16) % 4] * (step % 8 == 6 ? 1.5 : 1));
    }
    // Drawn after all drums, so changing the noise level leaves the drum samples as they were.
    for (int i = 0; i < m.frames(); ++i) {
        float n = p.noise * m.gauss();
        m.add(i, n, n);
    }
    song.stereo = m.interleaved();
    // Stable, so hits on the same step stay in kick, snare, hi-hat order.
    std::stable_sort(song.truth.begin(), song.truth.end(),
                     [](const Onset& a, const Onset& b) { return a.seconds < b.seconds; });
    return song;
}

std::vector<Onset> demoSongTruth() {
    std::ifstream in(std::string(QELT_GENERATED_DIR) + "/demo_song_onsets.txt");
    std::vector<Onset> truth;
    double t;
    std::string drum;
    // Drum names that aren't a beat kind are skipped.
    while (in >> t >> drum)
        if (auto kind = beatKindFromName(drum)) truth.push_back({t, *kind});
    return truth;
}

std::vector<float> mono(const std::vector<float>& stereo) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return out;
}

std::vector<float> demoSongMono() {
    auto clip = AudioClip::loadWhole(std::string(QELT_GENERATED_DIR) + "/demo_song.wav");
    std::vector<float> stereo(size_t(clip->lengthFrames()) * 2);
    clip->readFrames(0, clip->lengthFrames(), stereo.data());
    return mono(stereo);
}

Score score(const std::vector<Onset>& found, const std::vector<Onset>& truth, BeatKind kind,
            double tolerance) {
    auto wanted = [kind](BeatKind k) {
        return kind == BeatKind::Energy ? k == BeatKind::Kick || k == BeatKind::Snare : k == kind;
    };
    std::vector<double> t, f;
    // The truth must come in time order. A kick and snare on the same step, as on step 4 of a four
    // on the floor, count as one energy hit.
    for (const Onset& o : truth)
        if (wanted(o.kind) && (t.empty() || o.seconds - t.back() > 1e-6)) t.push_back(o.seconds);
    for (const Onset& o : found)
        if (o.kind == kind) f.push_back(o.seconds);
    std::sort(f.begin(), f.end());
    Score s;
    s.truth = int(t.size());
    s.found = int(f.size());
    // Both lists are sorted: a greedy walk pairs each hit with the nearest unused onset in reach.
    size_t j = 0;
    for (double hit : t) {
        while (j < f.size() && f[j] < hit - tolerance) ++j;
        if (j < f.size() && std::abs(f[j] - hit) <= tolerance) {
            ++s.matched;
            ++j;
        }
    }
    return s;
}

std::vector<Onset> analyse(const std::vector<float>& mono) {
    OnsetAnalysis a;
    std::vector<Onset> found;
    a.feed(mono.data(), int(mono.size()), found);
    return found;
}

}  // namespace qelt::test
