#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/engine/RoundClaims.h"

using namespace qelt;

// What one thread gets from a sequence of rounds opened and claimed in a set order: a claim with an
// ended round's number (a worker that woke late) takes nothing, whatever the open round has left.
TEST(RoundClaims, AClaimGetsTheNextJobOfItsOwnRoundOnly) {
    struct Step {
        bool open;  // opens `round`; else claims for `round` of `count` jobs, expecting `want`
        uint32_t round;
        int count = 0;
        int want = 0;
    };
    const auto open = [](uint32_t round) { return Step{true, round}; };
    const auto claim = [](uint32_t round, int count, int want) { return Step{false, round, count, want}; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"jobs in order, then none",
         {open(1), claim(1, 3, 0), claim(1, 3, 1), claim(1, 3, 2), claim(1, 3, -1)}},
        {"a round of no jobs", {open(1), claim(1, 0, -1)}},
        {"late claim after the next round opened",
         {open(1), claim(1, 2, 0), open(2), claim(1, 2, -1), claim(2, 2, 0), claim(2, 2, 1),
          claim(1, 2, -1)}},
        {"early claim for a round not yet open", {open(1), claim(2, 4, -1), claim(1, 4, 0)}},
        {"a new round starts at its first job", {open(7), claim(7, 5, 0), open(8), claim(8, 5, 0)}},
        {"round numbers that wrap",
         {open(0xffffffffu), claim(0xffffffffu, 2, 0), open(0), claim(0xffffffffu, 2, -1), claim(0, 2, 0)}},
    };
    for (const Case& c : cases) {
        RoundClaims claims;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.open)
                claims.open(s.round);
            else
                EXPECT_EQ(claims.claim(s.round, s.count), s.want) << c.name << ", step " << i;
        }
    }
}

// Threads racing for each round's jobs, some of them still claiming with a round's number after the
// next round has opened: every job of every round is claimed exactly once, by a claim for its round
// (a stale claim that took a job of the next round would count twice in one round, once missing in
// the next).
TEST(RoundClaims, EveryJobOfARoundIsClaimedOnceByThreadsRacingForIt) {
    constexpr int kThreads = 4, kRounds = 2000, kJobs = 37;
    RoundClaims claims;
    std::vector<std::atomic<int>> taken(size_t(kRounds) * kJobs);
    std::atomic<uint32_t> open{0};
    std::atomic<bool> quit{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!quit.load(std::memory_order_acquire)) {
                const uint32_t round = open.load(std::memory_order_acquire);
                if (round == 0) continue;
                for (int job; (job = claims.claim(round, kJobs)) >= 0;)
                    taken[size_t(round - 1) * kJobs + size_t(job)].fetch_add(1, std::memory_order_relaxed);
            }
        });
    for (uint32_t round = 1; round <= kRounds; ++round) {
        claims.open(round);
        open.store(round, std::memory_order_release);
        // The opener claims a share too, and opens the next round once none is left, as a pool does.
        for (int job; (job = claims.claim(round, kJobs)) >= 0;)
            taken[size_t(round - 1) * kJobs + size_t(job)].fetch_add(1, std::memory_order_relaxed);
    }
    quit.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    int wrong = 0;
    for (auto& t : taken) wrong += t.load() != 1;
    EXPECT_EQ(wrong, 0);
}
