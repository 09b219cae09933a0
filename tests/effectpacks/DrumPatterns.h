#pragma once
// Test material for the beat detector: drum patterns synthesized with a bass line and noise under
// them, the demo song's own list of hits, and the F-measure of found onsets against the truth.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/effectpacks/OnsetAnalysis.h"

namespace qelt::test {

struct Pattern {
    std::string name;
    double bpm;
    // One bar of sixteenths per drum: 'x' a hit, '.' none.
    std::string kick, snare, hihat;
    float noise;  // white noise amplitude (RMS) under everything
    int bars;
    uint32_t seed;
};

struct Song {
    std::vector<float> stereo;  // interleaved, 48 kHz
    std::vector<Onset> truth;   // kick, snare and hihat hits
};

Song synthesize(const Pattern& p);
// The demo song's hits as its generator listed them.
std::vector<Onset> demoSongTruth();
// The demo song, decoded, as mono samples.
std::vector<float> demoSongMono();

struct Score {
    int truth = 0, found = 0, matched = 0;
    double precision() const { return found ? double(matched) / found : 0; }
    double recall() const { return truth ? double(matched) / truth : 0; }
    double f() const { return matched ? 2 * precision() * recall() / (precision() + recall()) : 0; }
};
// Onsets of `kind` matched one to one with the truth within `tolerance` seconds. For the energy
// kind the truth is every kick and snare.
Score score(const std::vector<Onset>& found, const std::vector<Onset>& truth, BeatKind kind,
            double tolerance = 0.05);

// Every onset the analysis finds in mono samples fed in one go.
std::vector<Onset> analyse(const std::vector<float>& mono);
std::vector<float> mono(const std::vector<float>& stereo);

}  // namespace qelt::test
