#pragma once
// Hands out the jobs of numbered rounds to the threads that work on them, each job once. The round's
// number sits in the high half of one atomic and its next job in the low half, so a thread that
// still holds an ended round's number (a worker waking late) claims nothing of the round after it.
#include <atomic>
#include <cstdint>

namespace qelt {

class RoundClaims {
  public:
    // Starts round `round`: its jobs are claimed from 0 up; claims for any other round get none.
    void open(uint32_t round) { next_.store(uint64_t(round) << 32, std::memory_order_release); }

    // The next unclaimed job of `round`, below `count`; -1 once all are claimed or another round is
    // open.
    int claim(uint32_t round, int count) {
        uint64_t taken = next_.load(std::memory_order_acquire);
        do {
            if (uint32_t(taken >> 32) != round || int64_t(uint32_t(taken)) >= count) return -1;
        } while (!next_.compare_exchange_weak(taken, taken + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire));
        return int(uint32_t(taken));
    }

  private:
    std::atomic<uint64_t> next_{0};
};

}  // namespace qelt
