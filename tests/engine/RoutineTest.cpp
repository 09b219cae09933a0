/*
 * Checks the coroutines a component starts and the calls it schedules by name, against frame
 * numbers and scaled time. Stepper's routines record each step with the frame it ran on, and the
 * fixture advances the engine in fixed frames of 1/30 s. Comparing the recorded steps then shows
 * when each kind of wait resumed, and whether deactivation or a failure ended the routine.
 */
#include <gtest/gtest.h>

#include "Probe.h"
#include "platform/engine/Time.h"

namespace qelt::test {

// A component whose routines record the frame on which each step ran.
class Stepper : public Component {
  public:
    std::vector<std::string> steps;
    float seconds = 1.0f;
    bool flag = false;

    // The count is 0 until the first frame has run, so a step taken before any frame reads "a@0".
    void note(const std::string& what) { steps.push_back(what + "@" + std::to_string(Time::frameCount())); }
    Routine Frames() {
        note("a");
        co_await NextFrame();
        note("b");
        co_await NextFrame();
        note("c");
    }
    Routine Wait() {
        co_await Seconds(seconds);
        note("waited");
    }
    Routine AtEnd() {
        co_await EndOfFrame();
        note("end");
    }
    Routine WaitFlag() {
        // The predicate is a named local, as the static_assert below demands; it lives in the
        // coroutine's frame for the whole wait.
        Until raised([this] { return flag; });
        co_await raised;
        note("flag");
    }
    // Taken by value, so the suspended coroutine owns a share of the flag, and the predicate's
    // capture holds another.
    Routine WaitShared(std::shared_ptr<bool> ready) {
        Until set([ready] { return *ready; });
        co_await set;
        note("shared");
    }
    Routine Broken() {
        // Suspending first makes the failure happen when a frame resumes the routine, not inside
        // startRoutine.
        co_await NextFrame();
        Ref<Node> nothing;
        nothing->name = "x";
        note("unreached");
    }
    void onLateFrame() override { note("late"); }
};

QELT_COMPONENT(Stepper, t) {
    t.field("seconds", &Stepper::seconds);
    t.op("Frames", &Stepper::Frames);
}

class Routines : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::reset();
        Log::setEcho(nullptr);
        Log::clear();
        node = Engine::instance().createScene("test").addRoot("n");
        s = node->addComponent<Stepper>();
    }
    void frames(int n) { Engine::instance().runFixed(n, 30); }
    // rfind with position 0 tests for a prefix, so a routine step whose name began with "late"
    // would be dropped as well.
    std::vector<std::string> withoutLate() const {
        std::vector<std::string> out;
        for (auto& x : s->steps)
            if (x.rfind("late", 0) != 0) out.push_back(x);
        return out;
    }
    Node* node = nullptr;
    Stepper* s = nullptr;
};

TEST_F(Routines, StartRunsToTheFirstWaitThenResumesOncePerFrame) {
    frames(1);  // frame 1
    s->startRoutine("Frames", s->Frames());
    frames(2);
    EXPECT_EQ(withoutLate(), (std::vector<std::string>{"a@1", "b@2", "c@3"}));
}

// Each frame adds 1/30 * 0.5 = 1/60 scaled second. After 59 frames about 0.983 s have passed, so
// nothing has resumed; checking after 61 rather than 60 leaves room for rounding in the sum.
TEST_F(Routines, SecondsFollowScaledTime) {
    Time::setTimeScale(0.5f);
    s->seconds = 1.0f;
    s->startRoutine("Wait", s->Wait());
    frames(59);
    EXPECT_TRUE(withoutLate().empty());
    frames(2);  // 60 frames at half speed = 1 scaled second
    EXPECT_EQ(withoutLate().size(), 1u);
    // SetUp sets no time scale of its own, so the test puts back the normal one.
    Time::setTimeScale(1.0f);
}

TEST_F(Routines, EndOfFrameRunsAfterLateFrameOfTheSameFrame) {
    frames(1);
    // Drops "late@1" from the warm-up frame, so that the full list, late steps included, can be
    // compared.
    s->steps.clear();
    s->startRoutine("AtEnd", s->AtEnd());
    frames(1);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"late@2", "end@2"}));
}

TEST_F(Routines, UntilResumesOnTheFrameThePredicateHolds) {
    s->startRoutine("WaitFlag", s->WaitFlag());
    frames(3);
    EXPECT_TRUE(withoutLate().empty());
    s->flag = true;
    frames(1);
    EXPECT_EQ(withoutLate(), (std::vector<std::string>{"flag@4"}));
}

// A temporary awaitable that owns something would be destroyed twice by g++ 12; only named ones
// (or trivially destructible temporaries like Seconds) can be awaited.
template <class A>
concept AwaitableInPlace = requires(Routine::promise_type p, A a) {
    // std::move passes an rvalue, as a temporary after co_await would be, so the concept is false
    // when no overload accepts one.
    p.await_transform(std::move(a));
};
static_assert(!AwaitableInPlace<Until>);
static_assert(AwaitableInPlace<Seconds> && AwaitableInPlace<NextFrame> && AwaitableInPlace<EndOfFrame>);

TEST_F(Routines, AnAwaitedPredicateReleasesWhatItCapturesOnce) {
    auto ready = std::make_shared<bool>(false);
    s->startRoutine("WaitShared", s->WaitShared(ready));
    frames(2);
    // Only "more than one" is checked, as the number of copies held during the wait is a detail.
    // After the routine ends the test's own pointer must be the sole owner.
    EXPECT_GT(ready.use_count(), 1);
    *ready = true;
    frames(1);
    EXPECT_EQ(withoutLate(), (std::vector<std::string>{"shared@3"}));
    EXPECT_EQ(ready.use_count(), 1);  // no copy left behind, and none released twice
}

// The routine had run to its first wait before the node went inactive. Activating the node again
// does not bring it back, so "b" and "c" never appear.
TEST_F(Routines, DeactivationEndsTheRoutinesOfThatNode) {
    s->startRoutine("Frames", s->Frames());
    node->setActive(false);
    node->setActive(true);
    frames(3);
    EXPECT_EQ(withoutLate(), (std::vector<std::string>{"a@0"}));
}

// The whole log is compared, so a routine resumed again after its failure would show up as a
// second line.
TEST_F(Routines, AFailingRoutineIsLoggedWithItsNameAndEnds) {
    s->startRoutine("Broken", s->Broken());
    frames(3);
    EXPECT_EQ(Log::texts(),
              (std::vector<std::string>{"MissingReference: Stepper.Broken: reference is not set"}));
}

// Invoking an operation that returns a Routine starts it: "a" at once, then "b" and "c" in the two
// frames.
TEST_F(Routines, RoutineOperationStartsByName) {
    s->invoke("Frames");
    frames(2);
    EXPECT_EQ(withoutLate().size(), 3u);
}

class TimedCalls : public Routines {};

// The first call comes in frame 1 because the delay is 0. The next is due 5 scaled seconds later:
// 150 frames at normal speed, or 75 at double speed.
TEST_F(TimedCalls, RepeatingCallRunsByNameInScaledTimeAndKeepsRunningWhileInactive) {
    auto* p = node->addComponent<Probe>();
    p->callRepeating("Tick", 0, 5);
    frames(1);
    EXPECT_EQ(p->count, 1);  // at once
    node->setActive(false);
    frames(150);  // 5 s
    EXPECT_EQ(p->count, 2);
    Time::setTimeScale(2.0f);
    frames(75);  // 2.5 s unscaled = 5 s scaled
    EXPECT_EQ(p->count, 3);
    Time::setTimeScale(1.0f);
}

TEST_F(TimedCalls, CancelEndsEveryCallOfTheComponent) {
    auto* p = node->addComponent<Probe>();
    p->callRepeating("Tick", 0, 1);
    p->callLater("Tick", 0.5f);
    frames(1);
    p->cancelCalls();
    // Three seconds are enough for the single call at 0.5 s and several repetitions, so a count
    // still at 1 shows that both were dropped.
    frames(90);
    EXPECT_EQ(p->count, 1);
}

// The permission poll's shape: a repeating call that cancels itself from inside the call it is.
class SelfCancel : public Component {
  public:
    int count = 0;
    void Tick() {
        // The second call cancels while it is itself running, so the scheduler must look at the
        // cancellation after the call returns, before it schedules the next.
        if (++count == 2) cancelCalls("Tick");
    }
};

QELT_COMPONENT(SelfCancel, t) {
    t.op("Tick", &SelfCancel::Tick);
}

TEST_F(TimedCalls, CancelInsideTheCallStopsTheRepetition) {
    auto* p = node->addComponent<SelfCancel>();
    p->callRepeating("Tick", 0, 1);
    // Calls fall in frame 1 and, one second or 30 frames later, in frame 31.
    frames(31);
    EXPECT_EQ(p->count, 2);
    frames(90);
    EXPECT_EQ(p->count, 2) << "the call that cancelled itself is not scheduled again";
}

}  // namespace qelt::test
