// The window's longest frame around the end of a recording: the app runs in an SDL window (the
// offscreen driver when there is no display), records an 8-second song (long enough that art of the home
// panel goes undrawn for many frames, even when the machine is busy) at 720 x 1280 on the real-time clock,
// and the frame times from one second before the song-end stop to one second after it are reported (and those
// of the second after it alone, when the home panel is back), with the median frame while recording for
// comparison. Then the saved-video list is shown for 5 seconds and left with its back button, and the longest
// frame of the second after the home panel comes back is reported too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/desktop/WindowHost.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/SvgCache.h"
#include "platform/ui/EventSystem.h"
#include "recording/ReplayCam.h"
#include "shell/Main_panel.h"
#include "shell/Uimanager.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    double at;  // seconds since the recording started
    double ms;  // how long the frame took
};

}  // namespace

int main() {
    using namespace qelt;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto storage =
        std::filesystem::temp_directory_path() / ("qelt-stop-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(storage / "Music");
    const std::string song = (storage / "Music" / "tone.wav").string();
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=8 -ac 2 -ar 48000 '" + song + "'";
    if (std::system(make.c_str()) != 0) return std::fprintf(stderr, "cannot make the song with ffmpeg\n"), 1;

    Log::setEcho(nullptr);
    WindowOptions o;
    o.storage = storage.string();
    o.seed = 1;
    WindowHost host(o);
    std::string error;
    if (!host.open(error)) return std::fprintf(stderr, "cannot open the window: %s\n", error.c_str()), 1;
    Engine::instance().loadSceneNow("Splash");
    auto homeShown = [] {
        Uimanager* ui = Uimanager::Instance.get();
        return ui && ui->main_Panel && ui->main_Panel->node().activeInHierarchy() && ReplayCam::Instance;
    };
    for (int i = 0; i < 20000 && !homeShown(); ++i) host.frame();
    if (!homeShown()) return std::fprintf(stderr, "the home panel did not come up\n"), 1;
    pressButton("PlayButton");
    host.frame();
    Engine::instance().findComponent("ButtonController")->invoke("MusicGet", song);
    for (int i = 0; i < 10; ++i) host.frame();
    pressButton("SaveButton");
    host.frame();
    pressButton("Size720Button");

    ReplayCam& rc = *ReplayCam::Instance;
    const int before = rc.completedRecordings;
    const auto start = Clock::now();
    auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - start).count(); };
    std::vector<Frame> frames;
    double stoppedAt = -1;
    while (since(Clock::now()) < 30 &&
           (rc.completedRecordings == before || since(Clock::now()) < stoppedAt + 1)) {
        const auto t0 = Clock::now();
        const bool live = rc.recordingLive();
        host.frame();
        const auto t1 = Clock::now();
        frames.push_back({since(t0), std::chrono::duration<double, std::milli>(t1 - t0).count()});
        if (live && !rc.recordingLive()) stoppedAt = since(t0);
    }
    if (stoppedAt < 0 || rc.completedRecordings == before)
        return std::fprintf(stderr, "the recording did not end\n"), 1;

    // The longest frame while the window runs for `seconds`.
    auto longestFor = [&](double seconds) {
        double worst = 0;
        for (const auto end = Clock::now() + std::chrono::duration<double>(seconds); Clock::now() < end;) {
            const auto t0 = Clock::now();
            host.frame();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        return worst;
    };
    longestFor(1);
    if (!pressButton("VideosButton")) return std::fprintf(stderr, "the home panel has no videos button\n"), 1;
    longestFor(5);
    if (!pressButton("BackButton")) return std::fprintf(stderr, "the video list has no back button\n"), 1;
    const double homeAgain = longestFor(1);
    std::filesystem::remove_all(storage);

    std::vector<double> recording;
    double longest = 0, longestAfter = 0, stopFrame = 0;
    for (const Frame& f : frames) {
        if (f.at < stoppedAt - 0.05) recording.push_back(f.ms);
        if (f.at >= stoppedAt - 1 && f.at <= stoppedAt + 1) longest = std::max(longest, f.ms);
        if (f.at >= stoppedAt && f.at <= stoppedAt + 1) longestAfter = std::max(longestAfter, f.ms);
        if (f.at == stoppedAt) stopFrame = f.ms;
    }
    std::sort(recording.begin(), recording.end());
    std::printf("recording: %s\n", rc.lastResult.ok ? "saved" : rc.lastResult.error.c_str());
    std::printf("median frame while recording: %.1f ms\n",
                recording.empty() ? 0 : recording[recording.size() / 2]);
    std::printf("the stop's frame: %.1f ms\n", stopFrame);
    std::printf("longest frame within 1 s of the stop: %.1f ms\n", longest);
    std::printf("longest frame in the 1 s after the stop (the home panel back): %.1f ms\n", longestAfter);
    std::printf("longest frame within 1 s of returning home after 5 s away: %.1f ms\n", homeAgain);
    std::printf("SVG art held at the end: %.1f MB in %zu rasters\n",
                SvgCache::shared().rasterBytes() / 1048576.0, SvgCache::shared().rasterCount());
    return 0;
}
