/*
 * Drives the whole app through the test harness: a test starts it up to the main scene, presses
 * buttons or the back key, lets frames pass and then asks which panels are active and which scene
 * is running. The engine and the Uimanager are reached through single instances, so rounds of a
 * loop start the app again to get back to the home panel, and look up the nodes they need after
 * that start.
 */
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "ShellFixture.h"
#include "platform/adsdk/TestAdPanel.h"
#include "platform/engine/Input.h"
#include "platform/media/FullScreenMovie.h"
#include "shell/Uimanager.h"
#include "support/ScreenPlace.h"

namespace qelt::test {

TEST_F(AppTest, MainSceneStartsOnTheHomePanelWithTheOthersHidden) {
    startToMain();
    EXPECT_TRUE(active("Main_panel"));
    EXPECT_FALSE(active("Editor"));
    EXPECT_FALSE(active("Videolist_panel"));
}

TEST_F(AppTest, HomeButtonsSwitchPanels) {
    struct Case {
        const char* button;
        const char* shown;
    };
    // Each case starts the app anew, because the button pressed in the first one hides the home
    // panel that holds the other.
    for (Case c : {Case{"PlayButton", "Editor"}, Case{"VideosButton", "Videolist_panel"}}) {
        Harness& h = startToMain();
        EXPECT_TRUE(h.press(c.button));
        h.frames(1);
        EXPECT_TRUE(active(c.shown)) << c.button;
        EXPECT_FALSE(active("Main_panel")) << c.button;
    }
}

// The list's back control and the back key both return home; over a video playing from the list, the
// back key closes only the player.
TEST_F(AppTest, BackOnTheSavedVideoListReturnsHome) {
    // The clip is in place before the app starts, so that the list has a video whose VideoPlay can
    // be pressed in the third round.
    const auto video = storage / "Corvatel_qelt" / "clip.mp4";
    std::filesystem::create_directories(video.parent_path());
    const std::string make =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=180x320:rate=30:duration=1 "
        "-pix_fmt yuv420p '" +
        video.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // The type is written out as std::string so that the comparisons below compare text; with auto
    // they would compare pointers.
    for (const std::string how : {"control", "key", "key over the player"}) {
        SCOPED_TRACE(how);
        Harness& h = startToMain();
        h.press("VideosButton");
        h.frames(1);
        // This round sends two back keys: the one in here closes the player and leaves the list,
        // then the one further down goes home from the list as in the plain key round.
        if (how == "key over the player") {
            ASSERT_TRUE(h.press("VideoPlay"));
            h.frames(2);
            ASSERT_TRUE(FullScreenMovie::isShowing());
            h.keyBack();
            h.frames(2);
            EXPECT_FALSE(FullScreenMovie::isShowing());
            EXPECT_TRUE(active("Videolist_panel"));
        }
        if (how == "control")
            EXPECT_TRUE(h.press("BackButton"));
        else
            h.keyBack();
        h.frames(1);
        EXPECT_EQ(Engine::instance().activeScene()->name(), "Main Scean");
        EXPECT_TRUE(active("Main_panel"));
        EXPECT_FALSE(active("Videolist_panel"));
    }
}

TEST_F(AppTest, BackKeyOnHomeRestartsFromTheSplash) {
    Harness& h = startToMain();
    // The first start has already logged its path, so the log is emptied to make sure that the
    // line found below comes from the restart.
    Log::clear();
    h.keyBack();
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Splash");
    // The limit of 600 keeps a splash that does not end from hanging the test; the checks after it
    // then fail.
    h.runUntil([] { return Engine::instance().activeScene()->name() == "Main Scean"; }, 600);
    h.frames(1);
    EXPECT_TRUE(Log::contains("APPLICATIONPATH"));
    EXPECT_TRUE(active("Main_panel"));
}

TEST_F(AppTest, BackKeyWhileTheEditorShowsStaysInTheMainScene) {
    Harness& h = startToMain();
    h.press("PlayButton");
    h.frames(1);
    h.keyBack();
    h.frames(2);
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Main Scean");
    EXPECT_TRUE(active("Editor"));
}

TEST_F(AppTest, BackKeyClosesAnOpenDialog) {
    Harness& h = startToMain();
    h.press("PlayButton");
    h.frames(1);
    Node* dialog = nullptr;
    Engine::instance().forEachNode([&](Node& n) {
        if (n.name == "ExitDialog") dialog = &n;
    });
    ASSERT_NE(dialog, nullptr);
    // Opened directly, without the control that would show it, as only the closing is under test.
    dialog->setActive(true);
    h.keyBack();
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Main Scean");
}

// Over the home panel, the back key closes only what is shown on top of it, as that thing's own close
// control does; the app stays on the home panel, and the next back there restarts from the splash.
TEST_F(AppTest, TheBackKeyClosesOnlyWhatIsOverTheHomePanel) {
    const auto video = storage / "clip.mp4";
    const std::string make =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=180x320:rate=30:duration=1 "
        "-pix_fmt yuv420p '" +
        video.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Declared outside the loop because the cases below capture it by reference. It is still null
    // when they are built; each round sets it before calling open.
    Node* dialog = nullptr;
    struct Case {
        const char* over;
        std::function<void()> open;
        std::function<bool()> showing;
    };
    const Case cases[] = {
        {"the video player", [&] { Uimanager::instance().PlayVideo(video.string()); },
         [] { return FullScreenMovie::isShowing(); }},
        {"the exit dialog", [&] { dialog->setActive(true); }, [&] { return dialog->activeSelf(); }},
        {"a test ad", [] { TestAdPanel::show(TestAdPanel::Network::A, "Interstitial", [] {}); },
         [] { return TestAdPanel::isShowing(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over);
        Harness& h = startToMain();
        Engine::instance().forEachNode([&](Node& n) {
            if (n.name == "ExitDialog") dialog = &n;
        });
        ASSERT_NE(dialog, nullptr);
        c.open();
        h.frames(2);
        // Without this check, a thing that had not opened at all would pass as closed by the back
        // key.
        ASSERT_TRUE(c.showing());
        h.keyBack();
        h.frames(2);
        EXPECT_FALSE(c.showing());
        EXPECT_EQ(Engine::instance().activeScene()->name(), "Main Scean");
        EXPECT_TRUE(active("Main_panel"));
        h.keyBack();
        EXPECT_EQ(Engine::instance().activeScene()->name(), "Splash") << "back on the home panel itself";
    }
}

TEST_F(AppTest, AMissingPanelEndsOnlyThatOperation) {
    Harness& h = startToMain();
    // Stands for a scene in which the panel was not set. The press must log the missing reference
    // and leave the home panel showing, and the next button must still work.
    Uimanager::instance().videoEditor = nullptr;
    h.press("PlayButton");
    h.frames(1);
    EXPECT_TRUE(Log::contains("MissingReference: Main_panel.OnPlay_btn: videoEditor is not set"));
    EXPECT_TRUE(active("Main_panel"));
    h.press("VideosButton");
    h.frames(1);
    EXPECT_TRUE(active("Videolist_panel"));
}

TEST_F(AppTest, ASecondUiManagerReplacesTheFirstAsInstance) {
    Harness& h = startToMain();
    // Held in a Ref, so that the test can ask further down whether the component still exists.
    Ref<Uimanager> first(Engine::instance().find("UI")->getComponent<Uimanager>());
    ASSERT_TRUE(first);
    EXPECT_EQ(&Uimanager::instance(), first.get()) << "the scene's own manager registers first";
    Node* extra = Engine::instance().activeScene()->addRoot("Extra");
    auto* second = extra->addComponent<Uimanager>();
    // The new manager takes over as soon as it is added. The same check after a frame shows that
    // the first one does not take the place back.
    EXPECT_EQ(&Uimanager::instance(), second);
    h.frames(1);
    EXPECT_TRUE(first) << "without a duplicate test the first one lives on";
    EXPECT_EQ(&Uimanager::instance(), second);
}

// In a window that is not 9:16 (a wide desktop window, a narrow one) the home panel is laid out as on a
// phone, in the window's centred 9:16 part: its buttons stay apart and take their taps.
TEST_F(AppTest, TheHomePanelKeepsItsPhoneLayoutInAWindowOfAnyShape) {
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{540, 1280}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        HarnessOptions o;
        o.storage = storage.string();
        o.width = width;
        o.height = height;
        // The old harness goes before the new one is made; in a single assignment the second would
        // be built while the first still lived, and both use the same engine instance.
        harness.reset();
        harness = std::make_unique<Harness>(o);
        Harness& h = *harness;
        h.start("Splash");
        h.runUntil([] { return Engine::instance().activeScene()->name() == "Main Scean"; }, 600);
        h.frames(1);
        // At 1280 x 720 the part is 720 * 9 / 16 = 405 wide, from 437.5 to 842.5. At 540 x 1280
        // the height would allow 720, so the window's own 540 is the limit.
        const float portraitWidth = std::min(float(width), float(height) * 9 / 16);
        // The comparisons are strict, so buttons that merely share an edge do not count as
        // overlapping.
        auto overlap = [](Rect a, Rect b) {
            return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
        };
        std::vector<Rect> buttons;
        for (const char* name : {"PlayButton", "VideosButton", "RateButton", "PrivacyButton"}) {
            const Rect r = onScreen(*Engine::instance().find(name));
            // One pixel of slack on either side allows for rounding in the layout.
            EXPECT_GE(r.x, (float(width) - portraitWidth) / 2 - 1) << name;
            EXPECT_LE(r.xMax(), (float(width) + portraitWidth) / 2 + 1) << name;
            // Comparing with the buttons gathered so far tests each pair once: 0 + 1 + 2 + 3 = 6
            // pairs for the four.
            for (const Rect& other : buttons)
                EXPECT_FALSE(overlap(r, other)) << name << " lies over another button";
            buttons.push_back(r);
        }
        // A tap at the button's place, not a press by name, so that where it lies on the screen
        // counts.
        tapAt(h, onScreen(*Engine::instance().find("VideosButton")).center());
        EXPECT_TRUE(active("Videolist_panel")) << "My videos takes its tap";
    }
}

}  // namespace qelt::test
