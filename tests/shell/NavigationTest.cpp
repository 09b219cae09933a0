#include "ShellFixture.h"
#include "platform/engine/Input.h"
#include "shell/Uimanager.h"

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
    for (Case c : {Case{"PlayButton", "Editor"}, Case{"VideosButton", "Videolist_panel"}}) {
        Harness& h = startToMain();
        EXPECT_TRUE(h.press(c.button));
        h.frames(1);
        EXPECT_TRUE(active(c.shown)) << c.button;
        EXPECT_FALSE(active("Main_panel")) << c.button;
    }
}

TEST_F(AppTest, BackOnTheSavedVideoListReturnsHome) {
    Harness& h = startToMain();
    h.press("VideosButton");
    h.frames(1);
    EXPECT_TRUE(h.press("BackButton"));
    h.frames(1);
    EXPECT_TRUE(active("Main_panel"));
    EXPECT_FALSE(active("Videolist_panel"));
}

TEST_F(AppTest, BackKeyOnHomeRestartsFromTheSplash) {
    Harness& h = startToMain();
    Log::clear();
    h.keyBack();
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Splash");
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
    dialog->setActive(true);
    h.keyBack();
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Main Scean");
}

TEST_F(AppTest, AMissingPanelEndsOnlyThatOperation) {
    Harness& h = startToMain();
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
    Ref<Uimanager> first(Engine::instance().find("UI")->getComponent<Uimanager>());
    ASSERT_TRUE(first);
    EXPECT_EQ(&Uimanager::instance(), first.get()) << "the scene's own manager registers first";
    Node* extra = Engine::instance().activeScene()->addRoot("Extra");
    auto* second = extra->addComponent<Uimanager>();
    EXPECT_EQ(&Uimanager::instance(), second);
    h.frames(1);
    EXPECT_TRUE(first) << "without a duplicate test the first one lives on";
    EXPECT_EQ(&Uimanager::instance(), second);
}

}  // namespace qelt::test
