// What picking a song costs: the wall time from `MusicGet` to the first sound an output device
// gets, and the process's peak memory once 20 s of the song have played in the editor.
//   song_start_bench SONG
// One song per run, so the peak belongs to that song alone.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/desktop/Harness.h"
#include "platform/engine/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qelt;
    if (argc != 2) return std::fprintf(stderr, "usage: song_start_bench SONG\n"), 2;
    const std::string song = std::filesystem::absolute(argv[1]).string();
    const auto storage =
        std::filesystem::temp_directory_path() / ("qelt-song-bench-" + std::to_string(getpid()));
    HarnessOptions o;
    o.storage = storage.string();
    Harness h(o);
    h.start("Main Scean");
    h.frames(2);
    if (!h.press("PlayButton")) return std::fprintf(stderr, "no editor\n"), 1;
    h.frames(2);
    const double before = peakMegabytes();

    // Mixed as a device mixes, without waiting for the decoder: silence until the song is there.
    AudioEngine& audio = AudioEngine::instance();
    std::vector<float> buffer(2 * 480);
    const auto start = Clock::now();
    h.call("ButtonController.MusicGet", song);
    bool heard = false;
    while (!heard && Clock::now() - start < std::chrono::seconds(10)) {
        audio.mix(buffer.data(), 480);
        for (float x : buffer) heard = heard || std::abs(x) > 1e-4f;
    }
    const double firstSound = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!heard) return std::fprintf(stderr, "no sound within 10 s\n"), 1;

    h.frames(20 * 30);
    std::printf("song: %s\n", song.c_str());
    std::printf("MusicGet to first sound: %.1f ms\n", firstSound);
    std::printf("peak memory: %.0f MB before the pick, %.0f MB after 20 s of the song\n", before,
                peakMegabytes());
    std::filesystem::remove_all(storage);
    return 0;
}
