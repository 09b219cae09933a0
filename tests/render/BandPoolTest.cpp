#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "platform/render/BandPool.h"

using namespace qelt;

// A round of one job ends before the woken workers get to it; they must not take a job of the round
// after it, which would then run twice (two threads drawing one band at once corrupted the heap).
// The overlap is rare, so many such pairs of rounds are run.
TEST(BandPool, EveryJobOfARoundRunsOnceWhenWorkersWakeLate) {
    BandPool pool(3);
    constexpr int kMost = 16;
    std::array<std::atomic<int>, kMost + 1> runs{};
    long wrongRounds = 0;
    for (int round = 0; round < 3'000'000 && wrongRounds == 0; ++round) {
        const int count = round % 2 ? 1 : kMost;
        for (auto& r : runs) r.store(0, std::memory_order_relaxed);
        auto job = [&](int i) { runs[size_t(i)].fetch_add(1, std::memory_order_relaxed); };
        pool.run(count, job);
        for (int i = 0; i <= kMost; ++i)
            if (runs[size_t(i)].load() != (i < count ? 1 : 0)) ++wrongRounds;
    }
    EXPECT_EQ(wrongRounds, 0);
}
