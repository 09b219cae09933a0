// Frame hooks: order within a phase, removal through the handle, changes made while a phase runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace qelt {
namespace {

class FrameHooks : public ::testing::Test {
  protected:
    void SetUp() override { Engine::reset(); }
    void TearDown() override { Engine::reset(); }
    FrameHook add(int order, std::string name, FramePhase phase = FramePhase::BeforeFrame) {
        return Engine::instance().addFrameHook(phase, order, [this, name] { ran.push_back(name); });
    }
    void frame() { Engine::instance().step(1.0f / 30); }
    std::vector<std::string> ran;
};

TEST_F(FrameHooks, RunByOrderThenByWhenTheyWereAdded) {
    FrameHook c = add(20, "c");
    FrameHook a1 = add(0, "a1");
    FrameHook b = add(10, "b");
    FrameHook a2 = add(0, "a2");
    FrameHook late = add(0, "gui", FramePhase::Gui);
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a2", "b", "c", "gui"}));
}

TEST_F(FrameHooks, TheHandleRemovesItsHook) {
    FrameHook a = add(0, "a");
    {
        FrameHook b = add(0, "b");
        frame();
    }
    a.remove();
    a.remove();
    EXPECT_FALSE(a.active());
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
}

TEST_F(FrameHooks, AMovedHandleKeepsTheHookAndAssignmentDropsTheOldOne) {
    FrameHook a = add(0, "a");
    FrameHook moved = std::move(a);
    EXPECT_TRUE(moved.active());
    moved = add(0, "b");
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
}

TEST_F(FrameHooks, ChangesWhileAPhaseRunsTakeEffectSafely) {
    FrameHook second;
    FrameHook added;
    FrameHook self = Engine::instance().addFrameHook(FramePhase::BeforeFrame, 0, [&] {
        ran.push_back("self");
        self.remove();             // removes itself while running
        second.remove();           // and a later hook of the same phase, which then does not run
        added = add(-5, "added");  // runs from the next frame on
    });
    second = add(1, "second");
    frame();
    frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"self", "added"}));
}

TEST_F(FrameHooks, ResetDropsEveryHook) {
    FrameHook a = add(0, "a");
    Engine::reset();
    EXPECT_FALSE(a.active());
    frame();
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace qelt
