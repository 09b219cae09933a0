// Loading a song into the shared player without playing it.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "music/Music_panel.h"
#include "platform/audio/AudioEngine.h"

namespace qelt::test {
namespace {

TEST_F(EditorApp, LoadSongSetsTheClipOnceDecodedWithoutPlaying) {
    fs::path p = song("Downloads/load me.wav", 1);
    Harness& h = editor();
    // The list is opened first so that the last check means something: loading a song must hide
    // it.
    h.call("Uimanager.OnMusic_btn");
    h.frames(1);
    // Loading doesn't start playback, so a change of the player's clip is the only sign to wait
    // for.
    auto before = player().getClip();
    ASSERT_TRUE(h.call("Uimanager.LoadSong", p.string()));
    // The whole-file request decodes on its own thread; give a loaded machine wall time for it.
    ASSERT_TRUE(h.runUntil(
        [&] {
            // The pause adds real time to each check; stepped frames alone could run out before
            // the decoder thread is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return player().getClip() != before;
        },
        3000));
    EXPECT_TRUE(player().getClip()->isComplete());
    EXPECT_NEAR(player().getClip()->lengthSeconds(), 1.0, 0.05);
    EXPECT_EQ(Uimanager::instance().DownloadedClip, player().getClip());
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(Uimanager::instance().music_Panel->node().activeSelf());
}

// What the listener heard in each of `frames` frames: the sum of the magnitudes of its samples.
std::vector<double> heardPerFrame(Harness& h, int frames) {
    std::vector<double> heard;
    std::vector<float> out(1600);
    for (int f = 0; f < frames; ++f) {
        h.frames(1);
        AudioEngine::instance().output(out.data(), 1600, 0);
        // Magnitudes are added so that positive and negative samples don't cancel: silence gives 0
        // and any sound more than 0.
        double sum = 0;
        for (float x : out) sum += std::abs(x);
        heard.push_back(sum);
    }
    return heard;
}

TEST_F(EditorApp, ASeededRunHearsTheSameSongOnTheSameFramesForWholeAndStreamedRequests) {
    fs::path p = storage / "Music" / "groove.wav";
    fs::create_directories(p.parent_path());
    fs::copy_file(fs::path(QELT_GENERATED_DIR) / "demo_song.wav", p);
    for (bool whole : {true, false}) {
        std::vector<double> first;
        for (int run = 0; run < 3; ++run) {
            // The old app is destroyed before editor() builds the next. Without this, the
            // assignment there would construct the new Harness while the old one still existed.
            harness.reset();  // a whole new app each run, as a second process would start
            Harness& h = editor();
            if (whole) {
                auto before = player().getClip();
                ASSERT_TRUE(h.call("Uimanager.LoadSong", p.string()));
                // The test steps no frame between the call and this check, so the clip must
                // already be in place when the call returns.
                ASSERT_NE(player().getClip(), before) << "the fixed-step clock waited for the decoder";
                // LoadSong leaves the player stopped, so playback is started separately; MusicGet
                // in the other branch does both.
                ASSERT_TRUE(h.call("ButtonController.AudioPlayBtn"));
            } else {
                ASSERT_TRUE(h.call("ButtonController.MusicGet", p.string()));
            }
            // Past the clip's head, into what its stream decodes on the way.
            auto heard = heardPerFrame(h, 200);
            ASSERT_GT(heard[0], 1.0) << "the first frame hears the song";
            // The first run is the reference. The two after it must match in every frame's sum,
            // compared exactly and without tolerance.
            if (run == 0)
                first = heard;
            else
                EXPECT_EQ(heard, first) << (whole ? "LoadSong" : "MusicGet") << ", run " << run;
        }
    }
}

TEST_F(EditorApp, ANamedPipePickedAsASongIsRefusedAndTheAppGoesOn) {
    fs::path fifo = storage / "Music" / "pipe.mp3";
    fs::create_directories(fifo.parent_path());
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a loader that simply opened it would hang the app.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    Harness& h = editor();
    // Both ways of requesting a song, streamed and whole, are given the pipe, and neither may
    // start the player.
    h.call("ButtonController.MusicGet", fifo.string());
    h.call("Uimanager.LoadSong", fifo.string());
    h.frames(3);
    EXPECT_TRUE(Log::contains("cannot read song: a named pipe (fifo), not a file: " + fifo.string()));
    EXPECT_FALSE(player().isPlaying());
    EXPECT_FALSE(Uimanager::instance().music_Panel->node().activeSelf());
}

TEST_F(EditorApp, ThePlayerStartsWithTheDemoSongAsDefault) {
    editor();
    ASSERT_TRUE(player().getClip());
    EXPECT_EQ(player().getClip()->name(), "demo_song");
    // Compares the clip objects themselves, which is stricter than the equal name above.
    EXPECT_EQ(Uimanager::instance().DefaultClip, player().getClip());
    EXPECT_EQ(&player(), controller().music.get()) << "the controller and the UI manager share one player";
    EXPECT_EQ(Engine::instance().findWithTag("Audio"), &player().node());
}

}  // namespace
}  // namespace qelt::test
