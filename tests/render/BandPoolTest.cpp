#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "platform/render/BandPool.h"

using namespace qelt;

// A round of two jobs ends before the woken worker gets to it; it must not take a job of the round
// after it, which would then run twice (two threads drawing one band at once corrupted the heap).
// The overlap is rare, so many such rounds are run; rounds of one job (run by the caller alone) and of
// more jobs than threads come in between.
TEST(BandPool, EveryJobOfARoundRunsOnceWhenWorkersWakeLate) {
    BandPool pool(3);
    constexpr int kMost = 16;
    std::array<std::atomic<int>, kMost + 1> runs{};
    long wrongRounds = 0;
    for (int round = 0; round < 3'000'000 && wrongRounds == 0; ++round) {
        const int count = std::array{2, 1, 2, kMost}[size_t(round % 4)];
        for (auto& r : runs) r.store(0, std::memory_order_relaxed);
        auto job = [&](int i) { runs[size_t(i)].fetch_add(1, std::memory_order_relaxed); };
        pool.run(count, job);
        for (int i = 0; i <= kMost; ++i)
            if (runs[size_t(i)].load() != (i < count ? 1 : 0)) ++wrongRounds;
    }
    EXPECT_EQ(wrongRounds, 0);
}
