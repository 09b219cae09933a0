/*
 * Checks how the engine switches to a new scene, at once or through a handle that can hold the
 * switch back. The fixture writes a one-object scene file and starts a scene named "First"; each
 * test then requests the load and steps the engine by hand, as the switch shows up only after a
 * step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Probe.h"
#include "platform/engine/SceneLoader.h"
#include "support/TestFolder.h"

namespace qelt::test {

namespace fs = std::filesystem;

class SceneLoads : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto dir = freshTestFolder("loads-");
        std::ofstream(dir / "next.json") << R"({ "scene": "Next", "objects": [
            { "name": "N", "components": [ { "type": "Probe", "label": "next" } ] } ] })";
        Engine::instance().setSceneFolder(dir.string());
        Engine::instance().createScene("First").addRoot("old");
    }
    // Frames until the scene switched, at most `limit`.
    int framesUntilSwitch(int limit) {
        // The count starts at 1, so 1 means the very first step switched, and -1 means no step
        // did.
        for (int i = 1; i <= limit; ++i) {
            Engine::instance().step(1 / 30.f);
            if (Engine::instance().activeScene()->name() == "Next") return i;
        }
        return -1;
    }
};

TEST_F(SceneLoads, HeldActivationWaitsForTheReleaseWhenTheLoadIsDoneFirst) {
    auto handle = Engine::instance().loadSceneAsync("Next");
    handle->allowSceneActivation = false;
    EXPECT_EQ(framesUntilSwitch(30), -1);
    EXPECT_FLOAT_EQ(handle->progress(), 0.9f);
    handle->allowSceneActivation = true;
    EXPECT_EQ(framesUntilSwitch(1), 1);
    EXPECT_TRUE(handle->isDone());
    EXPECT_EQ(journal().front(), "next.create");
}

TEST_F(SceneLoads, ReleasedActivationWaitsForASlowLoad) {
    Engine::instance().setBackgroundLoadDelay(1.0);
    auto handle = Engine::instance().loadSceneAsync("Next");
    handle->allowSceneActivation = true;
    int frames = framesUntilSwitch(60);
    // A 1 s delay is 30 steps of 1/30 s; one step either way is allowed.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
}

TEST_F(SceneLoads, LoadingReplacesTheOldSceneAndTearsItDown) {
    // This is the "old" root that SetUp added.
    auto* p = Engine::instance().activeScene()->roots()[0]->addComponent<Probe>();
    p->label = "old";
    Engine::instance().loadScene("Next");
    Engine::instance().step(1 / 30.f);
    EXPECT_EQ(Engine::instance().activeScene()->name(), "Next");
    EXPECT_NE(std::find(journal().begin(), journal().end(), "old.destroy"), journal().end());
}

TEST_F(SceneLoads, PersistentNodesSurviveALoad) {
    Node* keep = Engine::instance().activeScene()->addRoot("keep");
    Engine::instance().dontDestroyOnLoad(*keep);
    // The reference is taken before the load, so its later check concerns the same node, not one
    // created again.
    Ref<Node> ref(keep);
    Engine::instance().loadScene("Next");
    Engine::instance().step(1 / 30.f);
    EXPECT_TRUE(ref);
    EXPECT_EQ(Engine::instance().find("keep"), keep);
}

}  // namespace qelt::test
