// `qelt beats SONG [--kind KIND]`: the onsets the beat detector finds in a song, one a line as
// "<seconds> <kind>", so a user or a script can check it on their own music.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "platform/audio/AudioDecoder.h"
#include "platform/desktop/Commands.h"
#include "platform/effectpacks/OnsetAnalysis.h"

namespace qelt {
namespace {

constexpr int kExitSongUnreadable = 3;

struct BeatsOptions {
    std::string song;
    std::string kind;
};

int printBeats(const BeatsOptions& o) {
    std::optional<BeatKind> only;
    if (!o.kind.empty()) {
        only = beatKindFromName(o.kind);
        if (!only) {
            std::cerr << "qelt beats: --kind must be energy, kick, snare or hihat: " << o.kind << "\n";
            return kExitUsage;
        }
    }
    // The decoder says what a path that is not a file is (a folder, a fifo, a device, ...).
    AudioDecoder decoder(o.song);
    if (!decoder.open()) {
        std::cerr << "qelt beats: cannot read song: " << decoder.error() << ": " << o.song << "\n";
        return kExitSongUnreadable;
    }
    OnsetAnalysis analysis;
    std::vector<Onset> found;
    std::vector<float> mono;
    int64_t decoded = 0;
    // The song is analysed as it decodes, piece by piece, as the detector hears it while it plays.
    while (decoder.decodeNext([&](const float* stereo, int frames) {
        mono.resize(size_t(frames));
        for (int i = 0; i < frames; ++i) mono[size_t(i)] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
        analysis.feed(mono.data(), frames, found);
        decoded += frames;
    })) {
    }
    if (decoded == 0) {
        std::cerr << "qelt beats: cannot read song: no sound in it: " << o.song << "\n";
        return kExitSongUnreadable;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Onset& a, const Onset& b) { return a.seconds < b.seconds; });
    for (const Onset& onset : found)
        if (!only || onset.kind == *only)
            std::printf("%.3f %s\n", std::max(0.0, onset.seconds), beatKindName(onset.kind));
    return kExitOk;
}

}  // namespace

void addBeatsCommand(CLI::App& app, CommandRun& chosen) {
    auto options = std::make_shared<BeatsOptions>();
    CLI::App* cmd =
        app.add_subcommand("beats", "Print the drum onsets found in SONG as \"<seconds> <kind>\" lines");
    cmd->add_option("SONG", options->song, "The song: an .mp3 or .wav file")->required();
    cmd->add_option("--kind", options->kind, "Only this kind: energy, kick, snare or hihat");
    cmd->callback([options, &chosen] { chosen = [options] { return printBeats(*options); }; });
}

}  // namespace qelt
