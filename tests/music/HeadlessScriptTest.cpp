// The whole path a user takes: music button, a song under <storage>/Music, its row; the bars follow.
#include <sstream>

#include "AppFixture.h"
#include "platform/render/Texture.h"
#include "support/ShellCommand.h"
#include "visuals/VisualizerScript.h"

namespace qelt::test {
namespace {

// Runs the built program as a child process, so the evidence is its printed log and the two
// screenshots it saves, not objects in this process.
TEST_F(EditorApp, ScriptedPickPlaysTheSongAndTheBarsMove) {
    fs::create_directories(storage / "Music");
    fs::copy_file(fs::path(QELT_GENERATED_DIR) / "demo_song.wav", storage / "Music" / "groove.wav");
    const fs::path script = storage / "pick.txt", first = storage / "a.png", second = storage / "b.png";
    // The storage holds a single song, so pressing Music_item can only mean its row. The first
    // picture is taken 2 s after the pick and the second 1 s later.
    std::ofstream(script)
        << "wait 4\npress PlayButton\nframes 2\npress MusicButton\nframes 3\npress Music_item\n"
        << "wait 2\nscreenshot " << first.string() << "\nwait 1\nscreenshot " << second.string() << "\n";
    // Standard error is folded into the captured text, so a log line is found whichever stream it
    // went to, and a failure prints everything.
    std::string out = commandOutput(std::string(QELT_BINARY) + " run --headless --offline --storage '" +
                                    storage.string() + "' --script '" + script.string() + "' 2>&1");
    const std::string path = (storage / "Music" / "groove.wav").string();
    EXPECT_NE(out.find("Files:::groove.wav\n"), std::string::npos) << out;
    // The four lines are searched for as one string, so they must follow each other with nothing
    // in between.
    EXPECT_NE(out.find("Path: WWW =qelt.MediaRequest\nPath: STR =" + path + "\nPath: Enter\nLoop:= False\n"),
              std::string::npos)
        << out;
    auto a = Texture::fromFile(first.string()), b = Texture::fromFile(second.string());
    ASSERT_TRUE(a && b) << out;
    // The bar strip lies in the lower half of the picture; the frames a second apart differ there.
    int differing = 0;
    for (int y = a->height() * 30 / 100; y < a->height() * 55 / 100; ++y)
        for (int x = 0; x < a->width(); ++x)
            if (a->getPixel(x, y) != b->getPixel(x, y)) ++differing;
    EXPECT_GT(differing, 500);
}

// Reads the bars' layout heights inside this process, where the scripted test compares pixels.
TEST_F(EditorApp, BarsStandAtDifferentHeightsASecondApart) {
    fs::path p = storage / "Music" / "groove.wav";
    fs::create_directories(p.parent_path());
    fs::copy_file(fs::path(QELT_GENERATED_DIR) / "demo_song.wav", p);
    Harness& h = editor();
    ASSERT_TRUE(h.call("Effectmanager.Music"));
    h.call("Uimanager.OnMusic_btn");
    h.frames(2);
    ASSERT_TRUE(h.press("Music_item"));
    // The clip must be ready before the timed waits begin, or the heights would depend on how fast
    // it loads.
    ASSERT_TRUE(player().getClip()->waitUntilReady(20));
    auto* bars = Engine::instance().findObjectOfType<VisualizerScript>();
    ASSERT_NE(bars, nullptr);
    auto heights = [&] {
        std::vector<float> out;
        for (auto& e : bars->Visualizerobjects) out.push_back(e->rect()->size().y);
        return out;
    };
    h.wait(2);
    std::vector<float> a = heights();
    h.wait(1);
    std::vector<float> b = heights();
    ASSERT_EQ(a.size(), 13u) << "the strip and its twelve bars";
    EXPECT_NE(a, b);
    // Element 0 is the strip that holds the bars, so the search starts at 1; the strip's own
    // height must not satisfy the check.
    EXPECT_GT(*std::max_element(a.begin() + 1, a.end()), 30.0f) << "some bar stands above its resting height";
}

}  // namespace
}  // namespace qelt::test
