// `qelt beats SONG [--kind KIND]`: the onsets the beat detector finds in a song, one a line as
// "<seconds> <kind>", so a user or a script can check it on their own music.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/audio/AudioClip.h"
#include "platform/desktop/Commands.h"
#include "platform/effectpacks/OnsetAnalysis.h"
#include "platform/engine/Log.h"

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
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.song, ec)) {
        std::cerr << "qelt beats: cannot read song: no such file: " << o.song << "\n";
        return kExitSongUnreadable;
    }
    Log::setEcho(nullptr);
    auto clip = AudioClip::openStreamed(o.song);
    OnsetAnalysis analysis;
    std::vector<Onset> found;
    constexpr int kBlock = 4096;
    std::vector<float> stereo(2 * kBlock), mono(kBlock);
    int64_t offset = 0;
    // The song is analysed as it decodes, block by block, as the detector hears it while it plays.
    for (;;) {
        const int64_t n = clip->readFrames(offset, kBlock, stereo.data());
        if (n == 0) {
            if (clip->isComplete() && offset >= clip->lengthFrames()) break;
            clip->waitUntilComplete(0.01);
            continue;
        }
        for (int64_t i = 0; i < n; ++i) mono[size_t(i)] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
        analysis.feed(mono.data(), int(n), found);
        offset += n;
    }
    Log::setEcho(stderr);
    if (clip->failed() || offset == 0) {
        std::cerr << "qelt beats: cannot read song: not an audio file: " << o.song << "\n";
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
