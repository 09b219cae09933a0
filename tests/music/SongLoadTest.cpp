// Loading a song into the shared player without playing it.
#include <chrono>
#include <thread>

#include "AppFixture.h"
#include "music/Music_panel.h"

namespace qelt::test {
namespace {

TEST_F(EditorApp, LoadSongSetsTheClipOnceDecodedWithoutPlaying) {
    fs::path p = song("Downloads/load me.wav", 1);
    Harness& h = editor();
    h.call("Uimanager.OnMusic_btn");
    h.frames(1);
    auto before = player().getClip();
    ASSERT_TRUE(h.call("Uimanager.LoadSong", p.string()));
    // The whole-file request decodes on its own thread; give a loaded machine wall time for it.
    ASSERT_TRUE(h.runUntil(
        [&] {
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

TEST_F(EditorApp, ThePlayerStartsWithTheDemoSongAsDefault) {
    editor();
    ASSERT_TRUE(player().getClip());
    EXPECT_EQ(player().getClip()->name(), "demo_song");
    EXPECT_EQ(Uimanager::instance().DefaultClip, player().getClip());
    EXPECT_EQ(&player(), controller().music.get()) << "the controller and the UI manager share one player";
    EXPECT_EQ(Engine::instance().findWithTag("Audio"), &player().node());
}

}  // namespace
}  // namespace qelt::test
