/*
 * Checks the two kinds of recording clock: one follows a captured variable, so exact nanosecond
 * values can be asserted, and one follows real time, where only bounds can.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/media/RecordingClock.h"

namespace qelt {
namespace {

TEST(RecordingClockTest, SourceClockCountsFromItsCreationExactly) {
    double engineTime = 12.5;
    auto clock = RecordingClock::fromSource([&] { return engineTime; });
    EXPECT_EQ(clock.nowNs(), 0);
    for (int k : {1, 29, 30, 89, 450}) {
        engineTime = 12.5 + k / 30.0;
        // For k = 1 the clock reads about 33,333,333 ns, which scales back to 0.99999999, so
        // rounding recovers k.
        EXPECT_EQ(std::llround(double(clock.nowNs()) * 30 / 1e9), k);
    }
    engineTime = 13.5;
    EXPECT_EQ(clock.nowNs(), 1'000'000'000);
    engineTime = 10.0;
    EXPECT_EQ(clock.nowNs(), 0) << "never before its start";
}

TEST(RecordingClockTest, RealTimeClockIsMonotonicFromZero) {
    auto clock = RecordingClock::realTime();
    int64_t a = clock.nowNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int64_t b = clock.nowNs();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 20'000'000);
    EXPECT_GE(b - a, 20'000'000);
    EXPECT_NEAR(clock.nowSeconds(), double(b) * 1e-9, 0.05);
}

}  // namespace
}  // namespace qelt
